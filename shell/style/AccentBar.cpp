#include "shell/style/AccentBar.h"

#include "shell/style/Look.h"

#include <QPainter>
#include <QPainterPath>

AccentBar::AccentBar(QSize size, double cornerRadius, QWidget *parent, Brand::Color color)
    : QWidget(parent), m_cornerRadius(cornerRadius), m_color(color)
{
    setFixedSize(size);
}

void AccentBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    painter.fillPath(path, Look::color(m_color));
}
