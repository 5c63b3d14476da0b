#pragma once

// The layer-shell requests and events for C++: the generated header names an argument
// `namespace`, so only C code (LayerShellCalls.c) may include it.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct wl_interface;
struct wl_surface;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;

struct quillmar_layer_surface_events {
    void (*configure)(void *data, uint32_t serial, uint32_t width, uint32_t height);
    void (*closed)(void *data);
    void *data;
};

const struct wl_interface *quillmar_layer_shell_interface(void);
void quillmar_layer_shell_destroy(struct zwlr_layer_shell_v1 *shell);

// A surface on the overlay layer of the output the compositor picks, anchored to the bottom edge
// (so centred horizontally), never taking the keyboard and leaving other surfaces where they are.
// The events must outlive it.
struct zwlr_layer_surface_v1 *quillmar_layer_surface_create(struct zwlr_layer_shell_v1 *shell,
                                                            struct wl_surface *surface, const char *name,
                                                            const struct quillmar_layer_surface_events *events);
// Size and distance from the bottom edge, applied at the surface's next commit.
void quillmar_layer_surface_place(struct zwlr_layer_surface_v1 *layer, uint32_t width, uint32_t height,
                                  int32_t bottomMargin);
void quillmar_layer_surface_ack_configure(struct zwlr_layer_surface_v1 *layer, uint32_t serial);
void quillmar_layer_surface_destroy(struct zwlr_layer_surface_v1 *layer);

#ifdef __cplusplus
}
#endif
