#include "shell/overlay/OverlayPanel.h"

OverlayPanel::OverlayPanel(std::unique_ptr<QWidget> content, std::unique_ptr<PanelSurface> surface)
    : FloatingPanel(std::move(content), Clicks::passThrough, std::move(surface))
{
    setObjectName(QStringLiteral("overlayPanel"));
}
