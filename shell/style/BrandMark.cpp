#include "shell/style/BrandMark.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace BrandMark {

namespace {

QImage blankImage(QSizeF size, double scale)
{
    QImage image(QSize(qRound(size.width() * scale), qRound(size.height() * scale)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    return image;
}

double signedPower(double value, double exponent)
{
    // A value of exactly 0 counts as positive.
    const double magnitude = std::pow(std::abs(value), exponent);
    return value < 0 ? -magnitude : magnitude;
}

} // namespace

void draw(QPainter &painter, const QRectF &rect, const QColor &color, bool includeSection)
{
    const double x0 = rect.x();
    const double w = rect.width();
    const double h = rect.height();
    // The shapes are laid out with y growing upwards from the rectangle's bottom edge.
    const auto y = [&](double fraction) { return rect.y() + (1.0 - fraction) * h; };
    const double c = includeSection ? 0.355 : 0.5;
    const double cx = x0 + c * w;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // Capsule: the microphone head.
    const double capsuleWidth = 0.225 * w;
    const double radius = 0.1125 * w;
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(cx - 0.1125 * w, y(0.455 + 0.445), capsuleWidth, 0.445 * h), radius, radius);
    painter.fillPath(capsule, color);

    QPen pen(color, 0.075 * w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);

    // Holder: the lower half circle around the head's lower end.
    const double holderRadius = 0.185 * w;
    const QPointF holderCentre(cx, y(0.545));
    QPainterPath holder;
    holder.arcMoveTo(QRectF(holderCentre.x() - holderRadius, holderCentre.y() - holderRadius, 2 * holderRadius,
                            2 * holderRadius),
                     180);
    holder.arcTo(QRectF(holderCentre.x() - holderRadius, holderCentre.y() - holderRadius, 2 * holderRadius,
                        2 * holderRadius),
                 180, 180);
    painter.drawPath(holder);

    // Stem and base.
    painter.drawLine(QPointF(cx, y(0.36)), QPointF(cx, y(0.135)));
    painter.drawLine(QPointF(x0 + (c - 0.115) * w, y(0.135)), QPointF(x0 + (c + 0.115) * w, y(0.135)));

    if (includeSection) {
        QFont font;
        font.setPixelSize(std::max(1, qRound(0.54 * h)));
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        const QString sign = QStringLiteral("§");
        const QFontMetricsF metrics(font);
        const QPointF centre(x0 + 0.775 * w, y(0.47));
        // The sign's measured box (its advance and the font's line height) is centred there, as a
        // text label would be; the origin sits on the baseline.
        const QPointF origin(centre.x() - metrics.horizontalAdvance(sign) / 2,
                             centre.y() - metrics.height() / 2 + metrics.ascent());
        painter.setPen(color);
        painter.drawText(origin, sign);
    }
    painter.restore();
}

QPainterPath squirclePath(const QRectF &rect)
{
    constexpr double exponent = 0.4;
    constexpr int segments = 360;
    const double mx = rect.center().x();
    const double my = rect.center().y();
    const double a = rect.width() / 2;
    const double b = rect.height() / 2;
    QPainterPath path;
    path.moveTo(mx + a, my);
    for (int i = 1; i <= segments; ++i) {
        const double t = 2 * std::numbers::pi * i / segments;
        path.lineTo(mx + signedPower(std::cos(t), exponent) * a, my + signedPower(std::sin(t), exponent) * b);
    }
    path.closeSubpath();
    return path;
}

QImage appIcon(double pixelSize, double scale)
{
    QImage image = blankImage(QSizeF(pixelSize, pixelSize), scale);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double inset = 0.098 * pixelSize;
    const QRectF inner = QRectF(0, 0, pixelSize, pixelSize).adjusted(inset, inset, -inset, -inset);

    painter.save();
    painter.setClipPath(squirclePath(inner));
    QLinearGradient gradient(inner.topLeft(), inner.bottomLeft());
    gradient.setColorAt(0, QColor(85, 163, 226));
    gradient.setColorAt(1, QColor(47, 124, 189));
    painter.fillRect(inner, gradient);
    painter.restore();

    const bool large = pixelSize >= 48;
    const double side = (large ? 0.6 : 0.5) * inner.width();
    const QRectF glyph(inner.center().x() - side / 2, inner.center().y() - side / 2, side, side);
    draw(painter, glyph, Qt::white, large);
    return image;
}

QImage glyphImage(double pixelSize, const QColor &color, double scale)
{
    QImage image = blankImage(QSizeF(pixelSize, pixelSize), scale);
    QPainter painter(&image);
    draw(painter, QRectF(0, 0, pixelSize, pixelSize), color, true);
    return image;
}

QImage tinted(const QImage &image, const QColor &color)
{
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), result.deviceIndependentSize()), color);
    return result;
}

} // namespace BrandMark
