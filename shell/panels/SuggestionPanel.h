#pragma once

#include "shell/panels/FloatingPanel.h"

// The panel of one suggestion card, at the overlay's place; its buttons take clicks.
class SuggestionPanel final : public FloatingPanel {
    Q_OBJECT
public:
    // On a desktop surface when one is given (see FloatingPanel).
    explicit SuggestionPanel(std::unique_ptr<QWidget> content, std::unique_ptr<PanelSurface> surface = nullptr);

    // The card sits exactly where the overlay would.
    void positionAboveOverlay() { positionAtBottomCenter(); }
};
