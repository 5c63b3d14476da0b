#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

// Our own line drawings of the settings window's symbols ("gearshape", "lock.shield", "bolt",
// "eye", …), so the sidebar and the notices are complete under any icon theme, and a notice's
// symbol can take the notice's colour.
namespace SymbolDrawing {

bool isKnown(const QString &symbolName);
// Draws the symbol into the square rectangle; an unknown name draws nothing.
void draw(QPainter &painter, const QRectF &rect, const QString &symbolName, const QColor &color);
QImage image(const QString &symbolName, double pixelSize, const QColor &color, double scale = 1);

} // namespace SymbolDrawing
