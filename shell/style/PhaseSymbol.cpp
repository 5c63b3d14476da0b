#include "shell/style/PhaseSymbol.h"

#include <QPainter>
#include <QPainterPath>

#include <array>

namespace PhaseSymbol {

namespace {

enum class Shape { mic, micFill, waveform, sparkles, textCursor, infoCircle, warningTriangle, none };

Shape shapeOf(const QString &name)
{
    static const std::array<std::pair<const char *, Shape>, 7> names{{
        {"mic", Shape::mic},
        {"mic.fill", Shape::micFill},
        {"waveform", Shape::waveform},
        {"sparkles", Shape::sparkles},
        {"text.cursor", Shape::textCursor},
        {"info.circle", Shape::infoCircle},
        {"exclamationmark.triangle", Shape::warningTriangle},
    }};
    for (const auto &[text, shape] : names) {
        if (name == QLatin1String(text))
            return shape;
    }
    return Shape::none;
}

void drawMicrophone(QPainter &p, const QRectF &r, bool filled)
{
    const double s = r.width();
    const QRectF head(r.x() + 0.35 * s, r.y() + 0.08 * s, 0.3 * s, 0.5 * s);
    QPainterPath capsule;
    capsule.addRoundedRect(head, 0.15 * s, 0.15 * s);
    if (filled)
        p.fillPath(capsule, p.pen().color());
    else
        p.drawPath(capsule);
    QPainterPath holder;
    const QRectF arc(r.x() + 0.22 * s, r.y() + 0.2 * s, 0.56 * s, 0.56 * s);
    holder.arcMoveTo(arc, 180);
    holder.arcTo(arc, 180, 180);
    p.drawPath(holder);
    p.drawLine(QPointF(r.center().x(), r.y() + 0.76 * s), QPointF(r.center().x(), r.y() + 0.9 * s));
    p.drawLine(QPointF(r.x() + 0.36 * s, r.y() + 0.9 * s), QPointF(r.x() + 0.64 * s, r.y() + 0.9 * s));
}

QPainterPath star(QPointF centre, double radius)
{
    // Four points with concave sides.
    QPainterPath path;
    const double inner = radius * 0.22;
    path.moveTo(centre.x(), centre.y() - radius);
    path.quadTo(centre.x() + inner, centre.y() - inner, centre.x() + radius, centre.y());
    path.quadTo(centre.x() + inner, centre.y() + inner, centre.x(), centre.y() + radius);
    path.quadTo(centre.x() - inner, centre.y() + inner, centre.x() - radius, centre.y());
    path.quadTo(centre.x() - inner, centre.y() - inner, centre.x(), centre.y() - radius);
    path.closeSubpath();
    return path;
}

} // namespace

bool isKnown(const QString &symbolName)
{
    return shapeOf(symbolName) != Shape::none;
}

void draw(QPainter &p, const QRectF &rect, const QString &symbolName, const QColor &color)
{
    const Shape shape = shapeOf(symbolName);
    if (shape == Shape::none)
        return;
    const double s = std::min(rect.width(), rect.height());
    const QRectF r(rect.center().x() - s / 2, rect.center().y() - s / 2, s, s);
    const double line = std::max(1.0, 0.09 * s);

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);

    switch (shape) {
    case Shape::mic:
    case Shape::micFill:
        drawMicrophone(p, r, shape == Shape::micFill);
        break;
    case Shape::waveform: {
        constexpr std::array<double, 5> heights{0.3, 0.6, 0.85, 0.55, 0.35};
        for (std::size_t i = 0; i < heights.size(); ++i) {
            const double x = r.x() + (0.14 + 0.18 * double(i)) * s;
            const double half = heights[i] * s / 2;
            p.drawLine(QPointF(x, r.center().y() - half), QPointF(x, r.center().y() + half));
        }
        break;
    }
    case Shape::sparkles:
        p.fillPath(star(QPointF(r.x() + 0.42 * s, r.y() + 0.56 * s), 0.36 * s), color);
        p.fillPath(star(QPointF(r.x() + 0.8 * s, r.y() + 0.22 * s), 0.16 * s), color);
        break;
    case Shape::textCursor: {
        const double cx = r.center().x();
        p.drawLine(QPointF(cx, r.y() + 0.12 * s), QPointF(cx, r.y() + 0.88 * s));
        p.drawLine(QPointF(cx - 0.18 * s, r.y() + 0.1 * s), QPointF(cx + 0.18 * s, r.y() + 0.1 * s));
        p.drawLine(QPointF(cx - 0.18 * s, r.y() + 0.9 * s), QPointF(cx + 0.18 * s, r.y() + 0.9 * s));
        break;
    }
    case Shape::infoCircle: {
        p.drawEllipse(r.adjusted(line / 2, line / 2, -line / 2, -line / 2));
        const double cx = r.center().x();
        p.drawLine(QPointF(cx, r.y() + 0.45 * s), QPointF(cx, r.y() + 0.72 * s));
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(cx, r.y() + 0.3 * s), line * 0.7, line * 0.7);
        break;
    }
    case Shape::warningTriangle: {
        QPainterPath triangle;
        triangle.moveTo(r.center().x(), r.y() + 0.1 * s);
        triangle.lineTo(r.x() + 0.94 * s, r.y() + 0.88 * s);
        triangle.lineTo(r.x() + 0.06 * s, r.y() + 0.88 * s);
        triangle.closeSubpath();
        p.drawPath(triangle);
        const double cx = r.center().x();
        p.drawLine(QPointF(cx, r.y() + 0.4 * s), QPointF(cx, r.y() + 0.62 * s));
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(cx, r.y() + 0.75 * s), line * 0.6, line * 0.6);
        break;
    }
    case Shape::none:
        break;
    }
    p.restore();
}

QImage image(const QString &symbolName, double pixelSize, const QColor &color, double scale)
{
    QImage result(QSize(qRound(pixelSize * scale), qRound(pixelSize * scale)), QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(scale);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    draw(painter, QRectF(0, 0, pixelSize, pixelSize), symbolName, color);
    return result;
}

} // namespace PhaseSymbol
