#pragma once

#include "platform/core/Problem.h"
#include "platform/services/PanelSurfaces.h"

#include <memory>

class WaylandDisplay;

// The floating panels as layer-shell surfaces of our own (zwlr_layer_shell_v1: sway, KWin and
// other wlroots compositors; not GNOME): on the overlay layer, anchored to the bottom edge, without
// the keyboard. Pixels go over wl_shm, two buffers per surface, a buffer written again only after
// the compositor released it. An overlay gets an empty input region (clicks reach the window
// below); a card the whole surface and the seat's pointer events. Output scale 1: on a scaled
// output the compositor enlarges the pixels. The display must outlive it and its surfaces.
class PanelSurfacesLayerShell final : public PanelSurfaces {
public:
    static constexpr char surfaceNamespace[] = "quillmar";

    explicit PanelSurfacesLayerShell(WaylandDisplay &display);
    ~PanelSurfacesLayerShell() override;
    PanelSurfacesLayerShell(const PanelSurfacesLayerShell &) = delete;
    PanelSurfacesLayerShell &operator=(const PanelSurfacesLayerShell &) = delete;

    // Binds the compositor, shared memory, the layer shell and the seat's pointer; the display
    // must be open. A problem when the compositor lacks one of the first three.
    Problem open();
    bool isOpen() const;

    // Null before a successful open().
    std::unique_ptr<PanelSurface> makeSurface(PanelSurface::Clicks clicks) override;

    struct Globals;

private:
    WaylandDisplay &m_display;
    std::shared_ptr<Globals> m_globals;
};
