#include "shell/style/Look.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QWidget>

#include "shell/style/SymbolIcon.h"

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

int symbolPixels(double designPoints)
{
    // A symbol stands as tall as the text's capitals and ascenders together.
    return std::max(1, qRound(designPoints * 1.2));
}

QLabel *symbolLabel(const QString &symbolName, double designPoints, const QColor &symbolColor, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("symbol:") + symbolName);
    const int pixels = symbolPixels(designPoints);
    const double scale = parent ? parent->devicePixelRatioF() : qApp->devicePixelRatio();
    label->setPixmap(SymbolIcon::pixmap(symbolName, pixels, symbolColor, scale));
    label->setFixedSize(pixels, pixels);
    label->setAccessibleName(QString());
    return label;
}

void makeSmall(QPushButton *button)
{
    button->setFont(font(11));
}

void makeProminent(QPushButton *button, const Brand::Color &tint)
{
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, color(tint));
    palette.setColor(QPalette::ButtonText, Qt::white);
    button->setPalette(palette);
    // Without a fill the style would paint the button plain and ignore the tint.
    button->setAutoFillBackground(false);
}

} // namespace Look
