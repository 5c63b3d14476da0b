#include "shell/style/Divider.h"

#include <QPainter>

Divider::Divider(QWidget *parent, double strength) : QFrame(parent), m_strength(strength)
{
    setFrameShape(QFrame::NoFrame);
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

Divider::Divider(const QColor &color, QWidget *parent) : Divider(parent)
{
    m_color = color;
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
