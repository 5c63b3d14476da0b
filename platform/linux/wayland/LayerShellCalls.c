#include "LayerShellCalls.h"

#include <wlr-layer-shell-unstable-v1-client-protocol.h>

static void configure(void *data, struct zwlr_layer_surface_v1 *layer, uint32_t serial, uint32_t width,
                      uint32_t height)
{
    (void)layer;
    const struct quillmar_layer_surface_events *events = data;
    events->configure(events->data, serial, width, height);
}

static void closed(void *data, struct zwlr_layer_surface_v1 *layer)
{
    (void)layer;
    const struct quillmar_layer_surface_events *events = data;
    events->closed(events->data);
}

static const struct zwlr_layer_surface_v1_listener listener = {configure, closed};

const struct wl_interface *quillmar_layer_shell_interface(void)
{
    return &zwlr_layer_shell_v1_interface;
}

void quillmar_layer_shell_destroy(struct zwlr_layer_shell_v1 *shell)
{
    // Before version 3 the global has no destructor request: the proxy alone goes.
    if (zwlr_layer_shell_v1_get_version(shell) >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION)
        zwlr_layer_shell_v1_destroy(shell);
    else
        wl_proxy_destroy((struct wl_proxy *)shell);
}

struct zwlr_layer_surface_v1 *quillmar_layer_surface_create(struct zwlr_layer_shell_v1 *shell,
                                                            struct wl_surface *surface, const char *name,
                                                            const struct quillmar_layer_surface_events *events)
{
    struct zwlr_layer_surface_v1 *layer =
        zwlr_layer_shell_v1_get_layer_surface(shell, surface, NULL, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, name);
    zwlr_layer_surface_v1_add_listener(layer, &listener, (void *)events);
    zwlr_layer_surface_v1_set_anchor(layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM);
    // Zero: kept clear of panels that reserve space, and moving nothing itself.
    zwlr_layer_surface_v1_set_exclusive_zone(layer, 0);
    zwlr_layer_surface_v1_set_keyboard_interactivity(layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    return layer;
}

void quillmar_layer_surface_place(struct zwlr_layer_surface_v1 *layer, uint32_t width, uint32_t height,
                                  int32_t bottomMargin)
{
    zwlr_layer_surface_v1_set_size(layer, width, height);
    zwlr_layer_surface_v1_set_margin(layer, 0, 0, bottomMargin, 0);
}

void quillmar_layer_surface_ack_configure(struct zwlr_layer_surface_v1 *layer, uint32_t serial)
{
    zwlr_layer_surface_v1_ack_configure(layer, serial);
}

void quillmar_layer_surface_destroy(struct zwlr_layer_surface_v1 *layer)
{
    zwlr_layer_surface_v1_destroy(layer);
}
