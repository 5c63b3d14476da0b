#include "shell/style/Look.h"

#include "shell/style/BrandTile.h"
#include "shell/style/SymbolIcon.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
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

QFont trackedFont(double designPoints, QFont::Weight weight, double tracking)
{
    QFont result = font(designPoints, weight);
    result.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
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
    // The style's minimum button width is meant for dialog buttons; small ones hug their text.
    const QFontMetrics metrics(button->font());
    button->setFixedSize(std::max(metrics.horizontalAdvance(button->text()) + 22, 52), metrics.height() + 10);
}

void makeProminent(QPushButton *button, const Brand::Color &tint)
{
    // A plain palette tint is washed out by most styles' gradients: the fill must be the tint.
    const QColor fill = color(tint);
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border: 1px solid %2;"
                                         " border-radius: 4px; padding: 2px 10px; }"
                                         " QPushButton:pressed { background-color: %2; }"
                                         " QPushButton:disabled { background-color: %3; color: rgba(255,255,255,160); }")
                              .arg(fill.name(), fill.darker(125).name(), fill.lighter(130).name()));
}

QString actionText(const QString &text)
{
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

HeaderBand headerBand(QWidget *parent)
{
    auto *band = new QWidget(parent);
    band->setObjectName(QStringLiteral("header"));
    band->setAutoFillBackground(true);
    QPalette palette = band->palette();
    palette.setColor(QPalette::Window, color(Brand::night));
    band->setPalette(palette);
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(int(Brand::Spacing::wide), 18, int(Brand::Spacing::wide), 18);
    row->setSpacing(12);
    row->addWidget(new BrandTile(42, 11, 26, band), 0, Qt::AlignVCenter);
    return {band, row};
}

} // namespace Look
