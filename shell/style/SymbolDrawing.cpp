#include "shell/style/SymbolDrawing.h"

#include "shell/style/PhaseSymbol.h"

#include <QImage>
#include <QPainter>
#include <QPaintDevice>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <utility>

namespace {

// A painter in grid units: (0, 0)–(24, 24) is the symbol's square.
class Grid {
public:
    Grid(QPainter &painter, const QRectF &square, const QColor &color)
        : m_painter(painter), m_unit(square.width() / 24.0), m_origin(square.topLeft()), m_color(color)
    {
        QPen pen(color, std::max(1.0, 1.9 * m_unit), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        m_painter.setPen(pen);
        m_painter.setBrush(Qt::NoBrush);
    }

    QPointF at(double x, double y) const { return m_origin + QPointF(x * m_unit, y * m_unit); }
    QRectF box(double x, double y, double w, double h) const { return {at(x, y), QSizeF(w * m_unit, h * m_unit)}; }
    double unit() const { return m_unit; }
    QColor color() const { return m_color; }
    QPainter &painter() { return m_painter; }

    void line(double x1, double y1, double x2, double y2) { m_painter.drawLine(at(x1, y1), at(x2, y2)); }
    void polyline(std::initializer_list<std::pair<double, double>> points)
    {
        QPainterPath path;
        bool first = true;
        for (const auto &[x, y] : points) {
            if (first)
                path.moveTo(at(x, y));
            else
                path.lineTo(at(x, y));
            first = false;
        }
        m_painter.drawPath(path);
    }
    void circle(double cx, double cy, double r) { m_painter.drawEllipse(at(cx, cy), r * m_unit, r * m_unit); }
    void disc(double cx, double cy, double r)
    {
        QPainterPath path;
        path.addEllipse(at(cx, cy), r * m_unit, r * m_unit);
        m_painter.fillPath(path, m_color);
    }
    void rounded(double x, double y, double w, double h, double radius)
    {
        m_painter.drawRoundedRect(box(x, y, w, h), radius * m_unit, radius * m_unit);
    }
    void fillRounded(double x, double y, double w, double h, double radius)
    {
        QPainterPath path;
        path.addRoundedRect(box(x, y, w, h), radius * m_unit, radius * m_unit);
        m_painter.fillPath(path, m_color);
    }
    // An arc of the circle around (cx, cy), angles in degrees counter-clockwise from three o'clock.
    void arc(double cx, double cy, double r, double start, double span)
    {
        QPainterPath path;
        const QRectF bounds = box(cx - r, cy - r, 2 * r, 2 * r);
        path.arcMoveTo(bounds, start);
        path.arcTo(bounds, start, span);
        m_painter.drawPath(path);
    }
    // A filled shape with holes cut out by the strokes drawn in `cut`.
    void knockOut(const QPainterPath &shape, const std::function<void(Grid &)> &cut)
    {
        m_painter.save();
        m_painter.fillPath(shape, m_color);
        m_painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        Grid eraser(m_painter, QRectF(m_origin, QSizeF(24 * m_unit, 24 * m_unit)), Qt::black);
        cut(eraser);
        m_painter.restore();
    }
    QPainterPath discPath(double cx, double cy, double r) const
    {
        QPainterPath path;
        path.addEllipse(at(cx, cy), r * m_unit, r * m_unit);
        return path;
    }

private:
    QPainter &m_painter;
    double m_unit;
    QPointF m_origin;
    QColor m_color;
};

void checkmark(Grid &g, double scale = 1, double dx = 0, double dy = 0)
{
    auto p = [&](double x, double y) { return std::pair{12 + (x - 12) * scale + dx, 12 + (y - 12) * scale + dy}; };
    g.polyline({p(5.5, 12.5), p(10, 17), p(18.5, 7.5)});
}

QPainterPath sealPath(const Grid &g)
{
    // A rosette of twelve soft points.
    QPainterPath path;
    constexpr int points = 12;
    for (int i = 0; i <= 2 * points; ++i) {
        const double angle = M_PI * i / points;
        const double radius = (i % 2 == 0) ? 10.5 : 8.6;
        const QPointF point = g.at(12 + radius * std::cos(angle), 12 + radius * std::sin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

void book(Grid &g)
{
    g.rounded(4.5, 2.5, 15, 19, 2.5);
    g.line(8, 2.8, 8, 21.2);
}

void arrowHead(Grid &g, double x, double y, double angleDegrees, double size = 3.6)
{
    // Two strokes meeting at (x, y), opening backwards from the direction of travel.
    const double a = angleDegrees * M_PI / 180;
    const double back1 = a + M_PI * 0.78;
    const double back2 = a - M_PI * 0.78;
    g.polyline({{x + size * std::cos(back1), y - size * std::sin(back1)},
                {x, y},
                {x + size * std::cos(back2), y - size * std::sin(back2)}});
}

void gear(Grid &g)
{
    QPainterPath path;
    constexpr int teeth = 8;
    for (int i = 0; i < teeth * 4; ++i) {
        const double angle = 2 * M_PI * (i + 0.5) / (teeth * 4);
        const double radius = (i % 4 < 2) ? 10 : 7.6;
        const QPointF point = g.at(12 + radius * std::cos(angle), 12 + radius * std::sin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    g.painter().drawPath(path);
    g.circle(12, 12, 3.2);
}

using Drawing = void (*)(Grid &);

const std::array<std::pair<const char *, Drawing>, 37> kDrawings{{
    {"arrow.right", [](Grid &g) {
         g.line(4, 12, 20, 12);
         arrowHead(g, 20, 12, 0, 6);
     }},
    {"arrow.clockwise", [](Grid &g) {
         g.arc(12, 12.5, 8, 100, -320);
         arrowHead(g, 10.6, 4.6, 10, 4.2);
     }},
    {"arrow.triangle.2.circlepath", [](Grid &g) {
         g.arc(12, 12, 8, 20, 150);
         arrowHead(g, 4.5, 9.3, -95, 3.6);
         g.arc(12, 12, 8, 200, 150);
         arrowHead(g, 19.5, 14.7, 85, 3.6);
     }},
    {"arrow.down.circle", [](Grid &g) {
         g.circle(12, 12, 9.5);
         g.line(12, 6.5, 12, 17);
         arrowHead(g, 12, 17, -90, 4.2);
     }},
    {"character.book.closed", [](Grid &g) {
         book(g);
         // An "A" on the cover.
         g.polyline({{10.5, 16.5}, {13.75, 7}, {17, 16.5}});
         g.line(11.6, 13.3, 15.9, 13.3);
     }},
    {"book.closed", [](Grid &g) {
         book(g);
         g.line(11, 7.5, 16.5, 7.5);
     }},
    {"text.book.closed", [](Grid &g) {
         book(g);
         g.line(11, 8, 16.5, 8);
         g.line(11, 11.5, 16.5, 11.5);
         g.line(11, 15, 14.5, 15);
     }},
    {"books.vertical", [](Grid &g) {
         g.rounded(2.5, 4, 5, 17, 1);
         g.rounded(9.5, 4, 5, 17, 1);
         g.line(4.5, 8, 5.5, 8);
         g.line(11.5, 8, 12.5, 8);
         // The third leans on the second.
         g.painter().save();
         g.painter().translate(g.at(16.5, 21));
         g.painter().rotate(-14);
         g.painter().drawRoundedRect(QRectF(0, -17 * g.unit(), 5 * g.unit(), 17 * g.unit()), g.unit(), g.unit());
         g.painter().restore();
     }},
    {"lock", [](Grid &g) {
         g.fillRounded(5, 10.5, 14, 11, 2.2);
         g.arc(12, 9, 4.5, 0, 180);
         g.line(7.5, 9, 7.5, 11);
         g.line(16.5, 9, 16.5, 11);
     }},
    {"lock.shield", [](Grid &g) {
         QPainterPath shield;
         shield.moveTo(g.at(12, 2.5));
         shield.cubicTo(g.at(15, 4.2), g.at(17.5, 5), g.at(20, 5));
         shield.cubicTo(g.at(20, 13), g.at(17.5, 18.5), g.at(12, 21.5));
         shield.cubicTo(g.at(6.5, 18.5), g.at(4, 13), g.at(4, 5));
         shield.cubicTo(g.at(6.5, 5), g.at(9, 4.2), g.at(12, 2.5));
         g.painter().drawPath(shield);
         g.fillRounded(8.6, 11.2, 6.8, 5.4, 1.2);
         g.painter().setPen(QPen(g.color(), std::max(1.0, 1.5 * g.unit()), Qt::SolidLine, Qt::RoundCap));
         g.arc(12, 10.8, 2.2, 0, 180);
         g.line(9.8, 10.8, 9.8, 11.4);
         g.line(14.2, 10.8, 14.2, 11.4);
     }},
    {"checkmark", [](Grid &g) { checkmark(g); }},
    {"checkmark.seal", [](Grid &g) {
         g.painter().drawPath(sealPath(g));
         checkmark(g, 0.62, 0, 0.3);
     }},
    {"checkmark.seal.fill", [](Grid &g) {
         g.knockOut(sealPath(g), [](Grid &cut) { checkmark(cut, 0.62, 0, 0.3); });
     }},
    {"checkmark.circle.fill", [](Grid &g) {
         g.knockOut(g.discPath(12, 12, 10), [](Grid &cut) { checkmark(cut, 0.62, 0, 0.3); });
     }},
    {"circle", [](Grid &g) { g.circle(12, 12, 9.5); }},
    {"xmark.circle.fill", [](Grid &g) {
         g.knockOut(g.discPath(12, 12, 10), [](Grid &cut) {
             cut.line(8.5, 8.5, 15.5, 15.5);
             cut.line(15.5, 8.5, 8.5, 15.5);
         });
     }},
    {"exclamationmark.circle", [](Grid &g) {
         g.circle(12, 12, 9.5);
         g.line(12, 7, 12, 13);
         g.disc(12, 16.8, 1.3);
     }},
    {"magnifyingglass", [](Grid &g) {
         g.circle(10, 10, 6.5);
         g.line(14.8, 14.8, 20.5, 20.5);
     }},
    {"clock.arrow.circlepath", [](Grid &g) {
         g.arc(13, 12, 8.5, 200, -310);
         arrowHead(g, 5, 14.9, -100, 3.4);
         g.polyline({{13, 7.5}, {13, 12}, {16, 14}});
     }},
    {"doc.on.doc", [](Grid &g) {
         g.rounded(8.5, 7.5, 11, 14, 2);
         g.polyline({{4.5, 16.5}, {4.5, 4.5}, {15, 4.5}});
     }},
    {"play.circle", [](Grid &g) {
         g.circle(12, 12, 9.5);
         QPainterPath triangle;
         triangle.moveTo(g.at(10, 8));
         triangle.lineTo(g.at(16.5, 12));
         triangle.lineTo(g.at(10, 16));
         triangle.closeSubpath();
         g.painter().fillPath(triangle, g.color());
     }},
    {"play.fill", [](Grid &g) {
         QPainterPath triangle;
         triangle.moveTo(g.at(7, 4.5));
         triangle.lineTo(g.at(19.5, 12));
         triangle.lineTo(g.at(7, 19.5));
         triangle.closeSubpath();
         g.painter().drawPath(triangle);
         g.painter().fillPath(triangle, g.color());
     }},
    {"stop.fill", [](Grid &g) { g.fillRounded(5.5, 5.5, 13, 13, 2.5); }},
    {"plus", [](Grid &g) {
         g.line(12, 5, 12, 19);
         g.line(5, 12, 19, 12);
     }},
    {"trash", [](Grid &g) {
         g.line(4, 6.5, 20, 6.5);
         g.polyline({{9.5, 6.3}, {10, 3.5}, {14, 3.5}, {14.5, 6.3}});
         g.polyline({{6, 6.5}, {7.2, 20.5}, {16.8, 20.5}, {18, 6.5}});
         g.line(10.2, 10, 10.4, 17);
         g.line(13.8, 10, 13.6, 17);
     }},
    {"quote.opening", [](Grid &g) {
         for (const double x : {7.0, 15.0}) {
             g.disc(x, 14, 3);
             g.arc(x + 3.4, 14, 6.4, 180, -80);
         }
     }},
    {"keyboard", [](Grid &g) {
         g.rounded(2, 5.5, 20, 13, 2.2);
         for (const double y : {9.3, 12.3}) {
             for (const double x : {5.6, 8.8, 12.0, 15.2, 18.4})
                 g.disc(x, y, 0.9);
         }
         g.line(8, 15.4, 16, 15.4);
     }},
    {"gearshape", [](Grid &g) { gear(g); }},
    {"app.badge.checkmark", [](Grid &g) {
         g.rounded(3, 5, 15, 15, 3.5);
         g.knockOut(g.discPath(18, 6, 5.2), [](Grid &cut) {
             cut.painter().setPen(QPen(Qt::black, std::max(1.0, 1.4 * cut.unit()), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             cut.polyline({{15.6, 6.1}, {17.3, 7.8}, {20.4, 4.4}});
         });
     }},
    {"text.append", [](Grid &g) {
         g.line(4, 5.5, 20, 5.5);
         g.line(4, 10, 20, 10);
         g.line(4, 14.5, 11, 14.5);
         g.line(16, 12.5, 16, 20.5);
         g.line(12, 16.5, 20, 16.5);
     }},
    {"text.badge.minus", [](Grid &g) {
         g.line(3.5, 6, 14, 6);
         g.line(3.5, 10.5, 12, 10.5);
         g.line(3.5, 15, 9, 15);
         g.circle(17, 16, 5);
         g.line(14.7, 16, 19.3, 16);
     }},
    {"chart.bar", [](Grid &g) {
         g.rounded(3.5, 12, 4.2, 8.5, 1);
         g.rounded(9.9, 4, 4.2, 16.5, 1);
         g.rounded(16.3, 8.5, 4.2, 12, 1);
     }},
    {"bolt", [](Grid &g) {
         QPainterPath bolt;
         bolt.moveTo(g.at(13.5, 2.5));
         bolt.lineTo(g.at(5, 13.5));
         bolt.lineTo(g.at(11.5, 13.5));
         bolt.lineTo(g.at(10.5, 21.5));
         bolt.lineTo(g.at(19, 10.5));
         bolt.lineTo(g.at(12.5, 10.5));
         bolt.closeSubpath();
         g.painter().drawPath(bolt);
     }},
    {"eye", [](Grid &g) {
         QPainterPath lid;
         lid.moveTo(g.at(2.5, 12));
         lid.quadTo(g.at(12, 2), g.at(21.5, 12));
         lid.quadTo(g.at(12, 22), g.at(2.5, 12));
         g.painter().drawPath(lid);
         g.disc(12, 12, 3.4);
     }},
    {"eye.slash", [](Grid &g) {
         QPainterPath lid;
         lid.moveTo(g.at(2.5, 12));
         lid.quadTo(g.at(12, 2), g.at(21.5, 12));
         lid.quadTo(g.at(12, 22), g.at(2.5, 12));
         g.painter().drawPath(lid);
         g.disc(12, 12, 3.4);
         g.knockOut(QPainterPath(), [](Grid &cut) {
             cut.painter().setPen(QPen(Qt::black, 4.4 * cut.unit(), Qt::SolidLine, Qt::RoundCap));
             cut.line(4.5, 3.5, 19.5, 20.5);
         });
         g.line(4.5, 3.5, 19.5, 20.5);
     }},
    {"minus", [](Grid &g) { g.line(5, 12, 19, 12); }},
    {"xmark", [](Grid &g) {
         g.line(6, 6, 18, 18);
         g.line(18, 6, 6, 18);
     }},
}};

Drawing drawingOf(const QString &name)
{
    for (const auto &[text, drawing] : kDrawings) {
        if (name == QLatin1String(text))
            return drawing;
    }
    return nullptr;
}

} // namespace

namespace SymbolDrawing {

bool isKnown(const QString &symbolName)
{
    return PhaseSymbol::isKnown(symbolName) || drawingOf(symbolName) != nullptr;
}

void draw(QPainter &painter, const QRectF &rect, const QString &symbolName, const QColor &color)
{
    if (PhaseSymbol::isKnown(symbolName)) {
        PhaseSymbol::draw(painter, rect, symbolName, color);
        return;
    }
    const Drawing drawing = drawingOf(symbolName);
    if (!drawing)
        return;
    const double side = std::min(rect.width(), rect.height());
    const QRectF square(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    // Drawn apart and then laid on: the cut-out shapes erase what is under them.
    const double scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int pixels = std::max(1, int(std::ceil(side * scale)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter own(&image);
        own.setRenderHint(QPainter::Antialiasing);
        Grid grid(own, QRectF(0, 0, pixels, pixels), color);
        drawing(grid);
    }
    image.setDevicePixelRatio(scale);
    painter.drawImage(square.topLeft(), image);
}

QStringList names()
{
    QStringList result = {QStringLiteral("info.circle"), QStringLiteral("exclamationmark.triangle"),
                          QStringLiteral("mic"),         QStringLiteral("mic.fill"),
                          QStringLiteral("waveform"),    QStringLiteral("sparkles"),
                          QStringLiteral("text.cursor")};
    for (const auto &[text, drawing] : kDrawings)
        result << QString::fromLatin1(text);
    return result;
}

} // namespace SymbolDrawing
