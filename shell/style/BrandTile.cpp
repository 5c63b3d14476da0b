#include "shell/style/BrandTile.h"

#include "base/Brand.h"
#include "shell/style/BrandMark.h"
#include "shell/style/Look.h"

#include <QPainter>
#include <QPainterPath>

BrandTile::BrandTile(int side, double cornerRadius, int glyphSide, QWidget *parent)
    : QWidget(parent), m_cornerRadius(cornerRadius), m_glyphSide(glyphSide)
{
    setObjectName(QStringLiteral("brandTile"));
    setFixedSize(side, side);
}

void BrandTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    painter.fillPath(tile, Look::color(Brand::primary));
    const QRectF target((width() - m_glyphSide) / 2.0, (height() - m_glyphSide) / 2.0, m_glyphSide, m_glyphSide);
    // Drawn from an image of twice the glyph's side, as the other brand images are.
    painter.drawImage(target, BrandMark::glyphImage(2 * m_glyphSide, Qt::white, devicePixelRatioF()));
}
