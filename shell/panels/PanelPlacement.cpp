#include "shell/panels/PanelPlacement.h"

#include "shell/panels/OverlayMetrics.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace PanelPlacement {

std::optional<qsizetype> screenIndex(const QList<QRect> &frames, QPoint pointer, std::optional<qsizetype> primary)
{
    for (qsizetype i = 0; i < frames.size(); ++i) {
        if (frames[i].contains(pointer))
            return i;
    }
    if (primary && *primary >= 0 && *primary < frames.size())
        return primary;
    if (!frames.isEmpty())
        return 0;
    return std::nullopt;
}

QPoint origin(const QRect &availableGeometry, QSize panelSize)
{
    // QRect::bottom() is one short of the edge, so the edge is computed from top + height.
    const int x = availableGeometry.x() + (availableGeometry.width() - panelSize.width()) / 2;
    const int bottomEdge = availableGeometry.y() + availableGeometry.height() - OverlayMetrics::bottomInset;
    return {x, bottomEdge - panelSize.height()};
}

QScreen *screenUnderPointer()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QList<QRect> frames;
    frames.reserve(screens.size());
    for (QScreen *screen : screens)
        frames.append(screen->geometry());
    std::optional<qsizetype> primary;
    if (const qsizetype at = screens.indexOf(QGuiApplication::primaryScreen()); at >= 0)
        primary = at;
    const auto index = screenIndex(frames, QCursor::pos(), primary);
    return index ? screens[*index] : nullptr;
}

} // namespace PanelPlacement
