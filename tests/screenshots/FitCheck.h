#pragma once

#include <QRect>
#include <QStringList>

class QWidget;

// What of a shown window the user cannot see or reach: the window past the screen, a widget that
// its parent cuts off (a scroll area's content only where that direction does not scroll), a
// label or button narrower than its text. One line per widget, naming it; empty when all fits.
namespace FitCheck {

QStringList cutOff(const QWidget &window, const QRect &screen);

} // namespace FitCheck
