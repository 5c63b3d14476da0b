#pragma once

#include "base/Brand.h"

#include <QColor>
#include <QFont>
#include <QString>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

// The one look of every window: fonts, text colours and the brand's colours for widgets.
// Sizes the designs give in points are taken as pixels at 96 dpi, the rule the overlay and the
// hero header already follow, so every text keeps its designed size whatever the screen's dpi.
namespace Look {

// The desktop's own font family at the designed size.
QFont font(double designPoints, QFont::Weight weight = QFont::Normal);
// The same with a letter spacing ("tracking") in designed points, negative to tighten.
QFont trackedFont(double designPoints, QFont::Weight weight, double tracking);
// A fixed-width font at the designed size (citations, log texts).
QFont monospaceFont(double designPoints);

QColor color(const Brand::Color &color);
// The palette's secondary text colour (placeholder text, captions) of the given widget.
QColor secondaryText(const QWidget *widget = nullptr);

// A caption label: the designed size, the secondary colour, wrapping.
void styleCaption(QLabel *label, double designPoints = 11);
void setTextColor(QWidget *widget, const QColor &color);

// A text for a menu item or a button: Qt reads a lone "&" as a mnemonic mark and hides it
// ("Hilfe & Diagnose" would show as "Hilfe _Diagnose"); doubled it shows as itself.
QString actionText(const QString &text);

// Text on the dark translucent cards (overlay, suggestion cards) and on the night background.
inline const QColor hudPrimaryText{236, 238, 241};
inline const QColor hudSecondaryText{168, 172, 178};
inline const QColor hudTertiaryText{120, 125, 132};
// The hairline between the parts of a dark card.
inline const QColor hudDivider{255, 255, 255, 40};

// A symbol in a colour, sized like text of the designed size, as a label.
QLabel *symbolLabel(const QString &symbolName, double designPoints, const QColor &color, QWidget *parent);

// The night-coloured band with the brand tile that heads the small dark windows (update,
// sibling product); callers add their names to `row` after the tile.
struct HeaderBand {
    QWidget *band;
    QHBoxLayout *row;
};
HeaderBand headerBand(QWidget *parent);
// The pixel size of a symbol set beside text of the designed size.
int symbolPixels(double designPoints);

// The small control size of the cards' and tool rows' buttons. The button is sized for its text
// at the time of the call: call again after changing the text.
void makeSmall(QPushButton *button);
// The prominent button of a row: filled with the tint, white text.
void makeProminent(QPushButton *button, const Brand::Color &tint = Brand::primary);

} // namespace Look
