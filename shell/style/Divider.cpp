#include "shell/style/Divider.h"

#include <QPainter>

Divider::Divider(QWidget *parent, double strength) : Divider(Qt::Horizontal, parent)
{
    m_strength = strength;
}

Divider::Divider(const QColor &color, QWidget *parent) : Divider(parent)
{
    m_color = color;
}

Divider::Divider(Qt::Orientation orientation, QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

QColor Divider::lineColor() const
{
    if (m_color)
        return *m_color;
    QColor colour = palette().color(QPalette::Mid);
    colour.setAlphaF(float(colour.alphaF() * m_strength));
    return colour;
}

void Divider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), lineColor());
}
