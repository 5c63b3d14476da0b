#include "support/TestSupport.h"

#include "shell/style/BrandHeroView.h"
#include "shell/style/BrandMark.h"
#include "shell/style/PhaseSymbol.h"

#include <QLabel>
#include <QLayout>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Covered pixels in a column band, as a share of the image: where the glyph has ink.
int inkIn(const QImage &image, double fromX, double toX)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = int(fromX * image.width()); x < int(toX * image.width()); ++x)
            count += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
    }
    return count;
}

TEST(BrandMark, SquircleIsClosedWithItsEndsOnTheRightHalfAxis)
{
    for (const QRectF rect : {QRectF(0, 0, 100, 100), QRectF(10, 20, 200, 80)}) {
        const QPainterPath path = BrandMark::squirclePath(rect);
        ASSERT_EQ(path.elementCount(), 1 + 360 + 1) << "move, 360 lines, close";
        const QPointF start = path.elementAt(0);
        const QPointF last = path.elementAt(360);
        EXPECT_NEAR(start.x(), rect.right(), 1e-9);
        EXPECT_NEAR(start.y(), rect.center().y(), 1e-9);
        // sin(2π) is not exactly 0, and the 0.4th power magnifies what is left.
        EXPECT_NEAR(last.x(), start.x(), 1e-3);
        EXPECT_NEAR(last.y(), start.y(), 1e-3);
        // The half-axes follow the rectangle: the top point is at the top edge.
        const QPointF quarter = path.elementAt(90);
        EXPECT_NEAR(quarter.x(), rect.center().x(), 1e-3);
        EXPECT_NEAR(std::abs(quarter.y() - rect.center().y()), rect.height() / 2, 1e-9);
    }
}

TEST(BrandMark, ImageSizes)
{
    EXPECT_EQ(BrandMark::glyphImage(22, Qt::black, 2).size(), QSize(44, 44));
    EXPECT_EQ(BrandMark::appIcon(64).size(), QSize(64, 64));
    EXPECT_EQ(BrandMark::glyphImage(144).size(), QSize(144, 144));
}

TEST(BrandMark, SectionSignOnlyWhenAskedAndTheMicrophoneMakesRoomForIt)
{
    constexpr int side = 200;
    const auto render = [](bool withSection) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        BrandMark::draw(painter, QRectF(0, 0, side, side), Qt::black, withSection);
        return image;
    };
    const QImage plain = render(false);
    const QImage signed_ = render(true);
    // Without the sign the right quarter stays empty and the microphone is centred.
    EXPECT_EQ(inkIn(plain, 0.75, 1.0), 0);
    EXPECT_NEAR(inkIn(plain, 0.0, 0.5), inkIn(plain, 0.5, 1.0), inkIn(plain, 0.0, 1.0) * 0.03);
    EXPECT_GT(inkIn(signed_, 0.75, 0.9), 0);
    EXPECT_GT(inkIn(signed_, 0.0, 0.5), inkIn(plain, 0.0, 0.5)) << "the microphone moved left";
}

TEST(BrandMark, AppIconDropsTheSignBelowFortyEight)
{
    // In the icon the sign sits right of the centre on the blue tile: compare the white there.
    const auto whiteRight = [](const QImage &image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = int(0.62 * image.width()); x < int(0.8 * image.width()); ++x) {
                const QRgb p = image.pixel(x, y);
                count += (qRed(p) > 235 && qGreen(p) > 235 && qBlue(p) > 235) ? 1 : 0;
            }
        }
        return count;
    };
    EXPECT_EQ(whiteRight(BrandMark::appIcon(47)), 0);
    EXPECT_GT(whiteRight(BrandMark::appIcon(48)), 0);
}

TEST(BrandMark, TintKeepsTheCoverage)
{
    const QImage mark = BrandMark::glyphImage(22, Qt::black);
    const QImage white = BrandMark::tinted(mark, Qt::white);
    int covered = 0;
    for (int y = 0; y < mark.height(); ++y) {
        for (int x = 0; x < mark.width(); ++x) {
            EXPECT_EQ(qAlpha(white.pixel(x, y)), qAlpha(mark.pixel(x, y)));
            if (qAlpha(mark.pixel(x, y)) == 255) {
                ++covered;
                EXPECT_EQ(white.pixel(x, y), qRgba(255, 255, 255, 255));
            }
        }
    }
    EXPECT_GT(covered, 0);
}

TEST(PhaseSymbol, EveryPhaseSymbolIsDrawn)
{
    for (const char *name : {"mic", "mic.fill", "waveform", "sparkles", "text.cursor", "info.circle",
                             "exclamationmark.triangle"}) {
        EXPECT_TRUE(PhaseSymbol::isKnown(QLatin1String(name))) << name;
        const QImage image = PhaseSymbol::image(QLatin1String(name), 32, Qt::black);
        EXPECT_GT(inkIn(image, 0, 1), 0) << name;
    }
    EXPECT_FALSE(PhaseSymbol::isKnown(QStringLiteral("gearshape")));
    EXPECT_EQ(inkIn(PhaseSymbol::image(QStringLiteral("gearshape"), 32, Qt::black), 0, 1), 0);
    // Filled and outlined microphones differ.
    EXPECT_GT(inkIn(PhaseSymbol::image(QStringLiteral("mic.fill"), 32, Qt::black), 0, 1),
              inkIn(PhaseSymbol::image(QStringLiteral("mic"), 32, Qt::black), 0, 1));
}

TEST(BrandHeroView, SpacingAndTexts)
{
    struct Case {
        int topInset;
        int bottomPadding;
        int above;
        int below;
    };
    for (const Case c : {Case{0, 34, 34, 34}, Case{6, 28, 40, 28}}) {
        BrandHeroView hero(c.topInset, c.bottomPadding);
        EXPECT_EQ(hero.layout()->contentsMargins().top(), c.above);
        EXPECT_EQ(hero.layout()->contentsMargins().bottom(), c.below);
    }
    BrandHeroView hero;
    EXPECT_EQ(hero.findChild<QLabel *>(QStringLiteral("productName"))->text(), QStringLiteral("Quillmar"));
    EXPECT_EQ(hero.findChild<QLabel *>(QStringLiteral("tagline"))->text(), QStringLiteral("SPRECHEN · ERKENNEN · EINFÜGEN"));
    EXPECT_EQ(hero.findChild<QLabel *>(QStringLiteral("byline"))->text(), QStringLiteral("by ") + BrandHeroView::author);
    EXPECT_EQ(hero.accessibleName(), QStringLiteral("Quillmar von ") + BrandHeroView::author);
    // All hero texts are sized in pixels: a size in points would grow with the screen's dpi.
    for (const char *name : {"productName", "byline", "tagline"}) {
        const QFont font = hero.findChild<QLabel *>(QLatin1String(name))->font();
        EXPECT_GT(font.pixelSize(), 0) << name;
    }
    EXPECT_EQ(hero.findChild<QLabel *>(QStringLiteral("tagline"))->font().pixelSize(), 10);
}

} // namespace
