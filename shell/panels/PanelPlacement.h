#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QScreen;

// Where the floating panels go: bottom centre of the screen under the pointer.
namespace PanelPlacement {

// The index of the first screen whose frame holds the pointer; else the primary screen's index;
// else the first screen; none without screens.
std::optional<qsizetype> screenIndex(const QList<QRect> &frames, QPoint pointer, std::optional<qsizetype> primary);

// Top-left corner of a panel of the given size: horizontally centred in the available area, its
// bottom edge `OverlayMetrics::bottomInset` above the area's bottom.
QPoint origin(const QRect &availableGeometry, QSize panelSize);

// The screen of the running application under the pointer, by the rule of screenIndex().
QScreen *screenUnderPointer();

} // namespace PanelPlacement
