#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>

class QPainter;

// The program's drawn brand: a microphone with an optional section sign, made of a few shapes in
// fractions of the target rectangle, so it stays sharp at any size and in any colour. Images are
// drawn at `scale` device pixels per unit and carry that device pixel ratio.
namespace BrandMark {

// Draws the glyph into the rectangle; a non-square rectangle stretches it.
void draw(QPainter &painter, const QRectF &rect, const QColor &color, bool includeSection);
// The superellipse inscribed in the rectangle: 360 straight segments, closed.
QPainterPath squirclePath(const QRectF &rect);
// The application icon: the white glyph on a blue squircle; the section sign from 48 on.
QImage appIcon(double pixelSize, double scale = 1);
// The glyph with the section sign filling the whole square.
QImage glyphImage(double pixelSize, const QColor &color = Qt::white, double scale = 1);

// A copy of a one-colour image in another colour, keeping its coverage: how a template image
// takes the colour of the bar it is shown in.
QImage tinted(const QImage &image, const QColor &color);

} // namespace BrandMark
