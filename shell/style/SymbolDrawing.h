#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

// Our own line drawings of the symbol names the views use, in the style of the phase symbols:
// round strokes of one colour on a 24-unit grid, so they stay sharp at any size. They stand in
// where the desktop's icon theme has no icon, and wherever a symbol must take an accent colour
// that a full-colour theme icon cannot.
namespace SymbolDrawing {

bool isKnown(const QString &symbolName);
// Draws the symbol centred in the rectangle's largest square; an unknown name draws nothing.
void draw(QPainter &painter, const QRectF &rect, const QString &symbolName, const QColor &color);
// Every name drawn here (the phase symbols included).
QStringList names();

} // namespace SymbolDrawing
