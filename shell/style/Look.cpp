#include "shell/style/Look.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPalette>
#include <QWidget>

#include <algorithm>

namespace Look {

QFont font(double designPoints, QFont::Weight weight)
{
    QFont result = QApplication::font();
    result.setPixelSize(std::max(1, qRound(designPoints)));
    result.setWeight(weight);
    return result;
}

QFont monospaceFont(double designPoints)
{
    QFont result = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    result.setPixelSize(std::max(1, qRound(designPoints)));
    return result;
}

QColor color(const Brand::Color &brandColor)
{
    QColor result(brandColor.red, brandColor.green, brandColor.blue);
    result.setAlphaF(float(brandColor.opacity));
    return result;
}

QColor secondaryText(const QWidget *widget)
{
    const QPalette palette = widget ? widget->palette() : QApplication::palette();
    return palette.color(QPalette::PlaceholderText);
}

void setTextColor(QWidget *widget, const QColor &textColor)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, textColor);
    palette.setColor(QPalette::Text, textColor);
    widget->setPalette(palette);
}

void styleCaption(QLabel *label, double designPoints)
{
    label->setFont(font(designPoints));
    label->setWordWrap(true);
    setTextColor(label, secondaryText(label));
}

} // namespace Look
