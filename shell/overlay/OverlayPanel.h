#pragma once

#include "shell/panels/FloatingPanel.h"

// The recording overlay's panel: clicks pass through to the windows below.
class OverlayPanel final : public FloatingPanel {
    Q_OBJECT
public:
    explicit OverlayPanel(std::unique_ptr<QWidget> content);
};
