#pragma once

#include "base/Brand.h"

#include <QColor>
#include <QFont>

class QLabel;
class QWidget;

// The one look of every window: fonts, text colours and the brand's colours for widgets.
// Sizes the designs give in points are taken as pixels at 96 dpi, the rule the overlay and the
// hero header already follow, so every text keeps its designed size whatever the screen's dpi.
namespace Look {

// The desktop's own font family at the designed size.
QFont font(double designPoints, QFont::Weight weight = QFont::Normal);
// A fixed-width font at the designed size (citations, log texts).
QFont monospaceFont(double designPoints);

QColor color(const Brand::Color &color);
// The palette's secondary text colour (placeholder text, captions) of the given widget.
QColor secondaryText(const QWidget *widget = nullptr);

// A caption label: the designed size, the secondary colour, wrapping.
void styleCaption(QLabel *label, double designPoints = 11);
void setTextColor(QWidget *widget, const QColor &color);

} // namespace Look
