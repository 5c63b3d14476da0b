#include "shell/overlay/OverlayPanel.h"

OverlayPanel::OverlayPanel(std::unique_ptr<QWidget> content) : FloatingPanel(std::move(content), Clicks::passThrough)
{
    setObjectName(QStringLiteral("overlayPanel"));
}
