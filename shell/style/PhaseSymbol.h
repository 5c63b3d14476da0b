#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

// Our own drawings for the symbol names the phases carry ("mic", "mic.fill", "waveform",
// "sparkles", "text.cursor", "info.circle", "exclamationmark.triangle").
namespace PhaseSymbol {

bool isKnown(const QString &symbolName);
// Draws the symbol into the square rectangle; an unknown name draws nothing.
void draw(QPainter &painter, const QRectF &rect, const QString &symbolName, const QColor &color);
QImage image(const QString &symbolName, double pixelSize, const QColor &color, double scale = 1);

} // namespace PhaseSymbol
