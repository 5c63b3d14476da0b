#include "shell/style/SymbolDrawing.h"

#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>
#include <functional>
#include <numbers>

namespace SymbolDrawing {

namespace {

// Coordinates below are fractions of the square's side.
struct Canvas {
    QPainter &p;
    QRectF r;
    QPointF at(double x, double y) const { return {r.x() + x * r.width(), r.y() + y * r.width()}; }
    QRectF box(double x, double y, double w, double h) const
    {
        return {at(x, y), QSizeF(w * r.width(), h * r.width())};
    }
    double len(double fraction) const { return fraction * r.width(); }
    void line(double x1, double y1, double x2, double y2) const { p.drawLine(at(x1, y1), at(x2, y2)); }
    void fill(const QPainterPath &path) const { p.fillPath(path, p.pen().color()); }
};

void check(const Canvas &c, double x, double y, double size)
{
    const QPointF points[] = {c.at(x, y + 0.5 * size), c.at(x + 0.35 * size, y + 0.85 * size),
                              c.at(x + size, y)};
    c.p.drawPolyline(points, 3);
}

void gear(const Canvas &c)
{
    const QPointF centre = c.at(0.5, 0.5);
    for (int i = 0; i < 8; ++i) {
        const double angle = i * std::numbers::pi / 4;
        const QPointF dir(std::cos(angle), std::sin(angle));
        c.p.drawLine(centre + dir * c.len(0.3), centre + dir * c.len(0.44));
    }
    c.p.drawEllipse(centre, c.len(0.3), c.len(0.3));
    c.p.drawEllipse(centre, c.len(0.11), c.len(0.11));
}

void appBadge(const Canvas &c)
{
    c.p.drawRoundedRect(c.box(0.12, 0.12, 0.62, 0.62), c.len(0.14), c.len(0.14));
    c.p.save();
    c.p.setBrush(c.p.pen().color());
    c.p.drawEllipse(c.at(0.74, 0.74), c.len(0.2), c.len(0.2));
    c.p.restore();
    QPen white = c.p.pen();
    white.setColor(Qt::white);
    c.p.save();
    c.p.setPen(white);
    check(c, 0.65, 0.68, 0.18);
    c.p.restore();
}

void textAppend(const Canvas &c)
{
    c.line(0.14, 0.22, 0.86, 0.22);
    c.line(0.14, 0.42, 0.86, 0.42);
    c.line(0.14, 0.62, 0.5, 0.62);
    c.line(0.72, 0.56, 0.72, 0.88);
    c.line(0.56, 0.72, 0.88, 0.72);
}

void book(const Canvas &c)
{
    c.p.drawRoundedRect(c.box(0.2, 0.1, 0.6, 0.8), c.len(0.06), c.len(0.06));
    c.line(0.32, 0.1, 0.32, 0.9);
    c.line(0.44, 0.32, 0.68, 0.32);
}

void books(const Canvas &c)
{
    c.p.drawRect(c.box(0.12, 0.18, 0.2, 0.7));
    c.p.drawRect(c.box(0.4, 0.1, 0.2, 0.78));
    c.p.save();
    c.p.translate(c.at(0.7, 0.2));
    c.p.rotate(-14);
    c.p.drawRect(QRectF(0, 0, c.len(0.18), c.len(0.68)));
    c.p.restore();
}

void clockArrow(const Canvas &c)
{
    const QRectF ring = c.box(0.12, 0.12, 0.76, 0.76);
    QPainterPath arc;
    arc.arcMoveTo(ring, 150);
    arc.arcTo(ring, 150, -300);
    c.p.drawPath(arc);
    QPainterPath head;
    head.moveTo(c.at(0.04, 0.22));
    head.lineTo(c.at(0.22, 0.38));
    head.lineTo(c.at(0.26, 0.14));
    head.closeSubpath();
    c.fill(head);
    c.line(0.5, 0.5, 0.5, 0.28);
    c.line(0.5, 0.5, 0.66, 0.6);
}

void chart(const Canvas &c)
{
    c.p.drawRect(c.box(0.14, 0.54, 0.18, 0.34));
    c.p.drawRect(c.box(0.41, 0.3, 0.18, 0.58));
    c.p.drawRect(c.box(0.68, 0.12, 0.18, 0.76));
}

QPainterPath shieldPath(const Canvas &c)
{
    QPainterPath path;
    path.moveTo(c.at(0.5, 0.06));
    path.lineTo(c.at(0.86, 0.2));
    path.cubicTo(c.at(0.86, 0.6), c.at(0.7, 0.8), c.at(0.5, 0.94));
    path.cubicTo(c.at(0.3, 0.8), c.at(0.14, 0.6), c.at(0.14, 0.2));
    path.closeSubpath();
    return path;
}

void padlock(const Canvas &c, double scale, QPointF offset)
{
    const auto at = [&](double x, double y) { return c.at(offset.x() + x * scale, offset.y() + y * scale); };
    const QRectF body(at(0.2, 0.44), QSizeF(c.len(0.6 * scale), c.len(0.46 * scale)));
    c.p.drawRoundedRect(body, c.len(0.06 * scale), c.len(0.06 * scale));
    QPainterPath shackle;
    const QRectF bow(at(0.3, 0.12), QSizeF(c.len(0.4 * scale), c.len(0.5 * scale)));
    shackle.moveTo(at(0.3, 0.44));
    shackle.lineTo(at(0.3, 0.36));
    shackle.arcTo(bow, 180, -180);
    shackle.lineTo(at(0.7, 0.44));
    c.p.drawPath(shackle);
}

void lockShield(const Canvas &c)
{
    c.p.drawPath(shieldPath(c));
    padlock(c, 0.42, QPointF(0.29, 0.26));
}

void bolt(const Canvas &c)
{
    QPainterPath path;
    path.moveTo(c.at(0.58, 0.04));
    path.lineTo(c.at(0.2, 0.56));
    path.lineTo(c.at(0.48, 0.56));
    path.lineTo(c.at(0.4, 0.96));
    path.lineTo(c.at(0.8, 0.42));
    path.lineTo(c.at(0.52, 0.42));
    path.closeSubpath();
    c.fill(path);
}

void seal(const Canvas &c)
{
    QPainterPath path;
    const QPointF centre = c.at(0.5, 0.5);
    const int points = 12;
    for (int i = 0; i <= 2 * points; ++i) {
        const double angle = i * std::numbers::pi / points;
        const double radius = c.len(i % 2 ? 0.4 : 0.46);
        const QPointF point = centre + QPointF(std::cos(angle), std::sin(angle)) * radius;
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    c.fill(path);
    c.p.save();
    QPen white = c.p.pen();
    white.setColor(Qt::white);
    c.p.setPen(white);
    check(c, 0.3, 0.34, 0.4);
    c.p.restore();
}

void exclamationCircle(const Canvas &c)
{
    c.p.drawEllipse(c.box(0.1, 0.1, 0.8, 0.8));
    c.line(0.5, 0.28, 0.5, 0.56);
    c.p.save();
    c.p.setBrush(c.p.pen().color());
    c.p.drawEllipse(c.at(0.5, 0.7), c.len(0.035), c.len(0.035));
    c.p.restore();
}

void textMinus(const Canvas &c)
{
    c.line(0.14, 0.22, 0.86, 0.22);
    c.line(0.14, 0.42, 0.86, 0.42);
    c.line(0.14, 0.62, 0.46, 0.62);
    c.p.drawEllipse(c.at(0.72, 0.72), c.len(0.17), c.len(0.17));
    c.line(0.64, 0.72, 0.8, 0.72);
}

void eye(const Canvas &c, bool slashed)
{
    QPainterPath outline;
    outline.moveTo(c.at(0.06, 0.5));
    outline.quadTo(c.at(0.5, 0.08), c.at(0.94, 0.5));
    outline.quadTo(c.at(0.5, 0.92), c.at(0.06, 0.5));
    c.p.drawPath(outline);
    c.p.drawEllipse(c.at(0.5, 0.5), c.len(0.13), c.len(0.13));
    if (slashed)
        c.line(0.16, 0.86, 0.84, 0.14);
}

using Drawing = std::function<void(const Canvas &)>;

const Drawing *drawingOf(const QString &name)
{
    static const std::array<std::pair<const char *, Drawing>, 15> drawings{{
        {"gearshape", gear},
        {"app.badge.checkmark", appBadge},
        {"text.append", textAppend},
        {"character.book.closed", book},
        {"books.vertical", books},
        {"clock.arrow.circlepath", clockArrow},
        {"chart.bar", chart},
        {"lock.shield", lockShield},
        {"lock", [](const Canvas &c) { padlock(c, 1, QPointF(0, 0)); }},
        {"bolt", bolt},
        {"checkmark.seal.fill", seal},
        {"exclamationmark.circle", exclamationCircle},
        {"text.badge.minus", textMinus},
        {"eye", [](const Canvas &c) { eye(c, false); }},
        {"eye.slash", [](const Canvas &c) { eye(c, true); }},
    }};
    for (const auto &[text, drawing] : drawings) {
        if (name == QLatin1String(text))
            return &drawing;
    }
    return nullptr;
}

} // namespace

bool isKnown(const QString &symbolName)
{
    return drawingOf(symbolName) != nullptr;
}

void draw(QPainter &painter, const QRectF &rect, const QString &symbolName, const QColor &color)
{
    const Drawing *drawing = drawingOf(symbolName);
    if (!drawing)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, std::max(1.0, rect.width() / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    (*drawing)(Canvas{painter, rect});
    painter.restore();
}

QImage image(const QString &symbolName, double pixelSize, const QColor &color, double scale)
{
    const int side = std::max(1, int(std::ceil(pixelSize * scale)));
    QImage result(side, side, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    result.setDevicePixelRatio(scale);
    QPainter painter(&result);
    draw(painter, QRectF(0, 0, pixelSize, pixelSize), symbolName, color);
    return result;
}

} // namespace SymbolDrawing
