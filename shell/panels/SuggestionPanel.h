#pragma once

#include "shell/panels/FloatingPanel.h"

// The panel of one suggestion card, at the overlay's place; its buttons take clicks.
class SuggestionPanel final : public FloatingPanel {
    Q_OBJECT
public:
    explicit SuggestionPanel(std::unique_ptr<QWidget> content);

    // The card sits exactly where the overlay would.
    void positionAboveOverlay() { positionAtBottomCenter(); }
};
