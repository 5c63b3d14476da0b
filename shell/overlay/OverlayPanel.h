#pragma once

#include "shell/panels/FloatingPanel.h"

// The recording overlay's panel: clicks pass through to the windows below.
class OverlayPanel final : public FloatingPanel {
    Q_OBJECT
public:
    // On a desktop surface when one is given (see FloatingPanel).
    explicit OverlayPanel(std::unique_ptr<QWidget> content, std::unique_ptr<PanelSurface> surface = nullptr);
};
