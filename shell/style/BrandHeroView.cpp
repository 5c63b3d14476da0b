#include "shell/style/BrandHeroView.h"

#include "base/Brand.h"
#include "shell/style/BrandMark.h"
#include "shell/style/QtColor.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

const QString BrandHeroView::author = Brand::marrowName;

namespace {

constexpr int tileRadius = 20;
constexpr double glyphShare = 0.62;
constexpr int basePadding = 34;
constexpr int belowTileSpace = 18;
constexpr int aboveTaglineSpace = 22;
// The compact band's padding above and below, and above the tagline.
constexpr int compactPadding = 14;
constexpr int compactTaglineSpace = 10;

// The brand tile: the white glyph on a rounded primary-blue square.
class BrandTile final : public QWidget {
public:
    explicit BrandTile(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(BrandHeroView::squircleSide, BrandHeroView::squircleSide);
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setColor(QColor(0, 0, 0, qRound(0.35 * 255)));
        shadow->setBlurRadius(28);
        shadow->setOffset(0, 5);
        setGraphicsEffect(shadow);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), tileRadius, tileRadius);
        painter.fillPath(tile, toQColor(Brand::primary));
        const double side = glyphShare * BrandHeroView::squircleSide;
        const QRectF target((width() - side) / 2, (height() - side) / 2, side, side);
        // Drawn from an image of twice the tile's side, as the other brand images are.
        painter.drawImage(target, BrandMark::glyphImage(2 * BrandHeroView::squircleSide, Qt::white));
    }
};

QLabel *label(const QString &text, QFont font, const QColor &color, QWidget *parent)
{
    auto *result = new QLabel(text, parent);
    result->setFont(font);
    QPalette palette = result->palette();
    palette.setColor(QPalette::WindowText, color);
    result->setPalette(palette);
    result->setAlignment(Qt::AlignHCenter);
    return result;
}

} // namespace

BrandHeroView::BrandHeroView(int topInset, int bottomPadding, QWidget *parent)
    : QWidget(parent), m_topSpace(topInset + basePadding), m_bottomSpace(bottomPadding)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(Brand::productName + QStringLiteral(" von ") + author);

    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, m_topSpace, 0, m_bottomSpace);

    m_tile = new BrandTile(this);
    m_tile->setObjectName(QStringLiteral("brandTile"));
    m_layout->addWidget(m_tile, 0, Qt::AlignHCenter);

    QFont nameFont;
    nameFont.setPixelSize(30);
    nameFont.setWeight(QFont::Medium);
    nameFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
    auto *name = label(Brand::productName, nameFont, Qt::white, this);
    name->setObjectName(QStringLiteral("productName"));
    m_belowTile = new QSpacerItem(0, belowTileSpace, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_layout->addSpacerItem(m_belowTile);
    m_layout->addWidget(name);

    QFont bylineFont(QStringLiteral("serif"));
    bylineFont.setStyleHint(QFont::Serif);
    bylineFont.setPixelSize(14);
    bylineFont.setItalic(true);
    auto *byline = label(QStringLiteral("by ") + author, bylineFont, toQColor(Brand::heroSubtitle), this);
    byline->setObjectName(QStringLiteral("byline"));
    m_layout->addSpacing(3);
    m_layout->addWidget(byline);

    QFont taglineFont;
    taglineFont.setPixelSize(qRound(9.5)); // in pixels, like the other hero texts
    taglineFont.setWeight(QFont::DemiBold);
    taglineFont.setLetterSpacing(QFont::AbsoluteSpacing, 2.8);
    auto *tagline = label(QStringLiteral("SPRECHEN · ERKENNEN · EINFÜGEN"), taglineFont, toQColor(Brand::heroAccent), this);
    tagline->setObjectName(QStringLiteral("tagline"));
    m_aboveTagline = new QSpacerItem(0, aboveTaglineSpace, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_layout->addSpacerItem(m_aboveTagline);
    m_layout->addWidget(tagline);
    m_fullHeight = m_layout->sizeHint().height();
}

void BrandHeroView::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    m_tile->setVisible(!compact);
    m_belowTile->changeSize(0, compact ? 0 : belowTileSpace, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_aboveTagline->changeSize(0, compact ? compactTaglineSpace : aboveTaglineSpace, QSizePolicy::Minimum,
                               QSizePolicy::Fixed);
    m_layout->setContentsMargins(0, compact ? compactPadding : m_topSpace, 0, compact ? compactPadding : m_bottomSpace);
    m_layout->invalidate();
    updateGeometry();
}

int BrandHeroView::fullHeight() const
{
    return m_fullHeight;
}

void BrandHeroView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), toQColor(Brand::night));
}
