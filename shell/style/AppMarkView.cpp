#include "shell/style/AppMarkView.h"

#include "base/Brand.h"
#include "shell/style/BrandMark.h"

#include <QPainter>

AppMarkView::AppMarkView(int size, QWidget *parent) : QWidget(parent), m_size(size)
{
    setFixedSize(size, size);
    setAccessibleName(Brand::productName + QStringLiteral(" Symbol"));
}

void AppMarkView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), BrandMark::appIcon(2.0 * m_size));
}
