#include "shell/panels/VisualEffectView.h"

#include "base/Brand.h"
#include "shell/style/QtColor.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// The HUD look: near-black at about 85 % opacity.
const QColor hudFill(28, 30, 34, 218);
constexpr double borderOpacity = 0.22;
} // namespace

VisualEffectView::VisualEffectView(int cornerRadius, QWidget *parent) : QWidget(parent), m_cornerRadius(cornerRadius)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void VisualEffectView::setOpaque(bool opaque)
{
    if (opaque == m_opaque)
        return;
    m_opaque = opaque;
    update();
}

void VisualEffectView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border is drawn inside the edge: inset by half its width.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(card, m_cornerRadius, m_cornerRadius);
    QColor fill = hudFill;
    if (m_opaque)
        fill.setAlpha(255);
    painter.fillPath(path, fill);
    painter.setPen(QPen(toQColor(Brand::primary.withOpacity(borderOpacity)), 1));
    painter.drawPath(path);
}
