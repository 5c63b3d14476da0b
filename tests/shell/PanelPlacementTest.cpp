#include "support/TestSupport.h"

#include "shell/panels/FloatingPanel.h"
#include "shell/panels/OverlayMetrics.h"
#include "shell/panels/PanelPlacement.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

// Two screens side by side; the right one is shorter and has a panel at its bottom.
const QRect leftScreen(0, 0, 1920, 1080);
const QRect rightScreen(1920, 0, 1280, 800);

TEST(PanelPlacement, TakesTheScreenUnderThePointerElseThePrimaryElseTheFirst)
{
    struct Case {
        const char *name;
        QList<QRect> frames;
        QPoint pointer;
        std::optional<qsizetype> primary;
        std::optional<qsizetype> expected;
    };
    const Case cases[] = {
        {"pointer on the first screen", {leftScreen, rightScreen}, {100, 100}, 1, 0},
        {"pointer on the second screen", {leftScreen, rightScreen}, {2000, 700}, 0, 1},
        {"pointer on the shared edge belongs to the second", {leftScreen, rightScreen}, {1920, 10}, 0, 1},
        {"pointer below the shorter screen: the primary", {leftScreen, rightScreen}, {2000, 900}, 1, 1},
        {"pointer outside every screen, no primary: the first", {leftScreen, rightScreen}, {-5, -5}, std::nullopt, 0},
        {"a primary index that does not exist: the first", {leftScreen, rightScreen}, {-5, -5}, 7, 0},
        {"no screens at all", {}, {0, 0}, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PanelPlacement::screenIndex(c.frames, c.pointer, c.primary), c.expected) << c.name;
}

TEST(PanelPlacement, CentresHorizontallyWithTheBottomEdgeAboveTheAvailableArea)
{
    struct Case {
        const char *name;
        QRect available;
        QSize panel;
        QPoint expected;
    };
    const Case cases[] = {
        // 1080 − 110 = 970 is the bottom edge; a 58-high panel starts at 912.
        {"compact overlay on a full-height area", {0, 0, 1920, 1080}, {440, 58}, {740, 912}},
        {"grown overlay keeps its bottom edge", {0, 0, 1920, 1080}, {440, 125}, {740, 845}},
        {"second screen with a bottom panel of 40", {1920, 0, 1280, 760}, {440, 58}, {2340, 592}},
        {"area that does not start at the origin", {100, 30, 800, 600}, {440, 64}, {280, 456}},
        {"card wider than the overlay", {0, 0, 1920, 1080}, {520, 90}, {700, 880}},
    };
    for (const Case &c : cases) {
        const QPoint origin = PanelPlacement::origin(c.available, c.panel);
        EXPECT_EQ(origin, c.expected) << c.name;
        EXPECT_EQ(origin.y() + c.panel.height(), c.available.y() + c.available.height() - OverlayMetrics::bottomInset)
            << c.name;
    }
}

// A content whose height the test changes, as the overlay's live text does.
class GrowingContent final : public QWidget {
public:
    QSize sizeHint() const override { return {OverlayMetrics::width, m_height}; }
    void setContentHeight(int height)
    {
        m_height = height;
        updateGeometry();
    }

private:
    int m_height = OverlayMetrics::compactHeight;
};

TEST(FloatingPanel, SitsAtTheBottomCentreAndKeepsItsBottomEdgeWhenItGrows)
{
    auto content = std::make_unique<GrowingContent>();
    GrowingContent *growing = content.get();
    FloatingPanel panel(std::move(content), FloatingPanel::Clicks::passThrough);
    panel.positionAtBottomCenter();
    panel.showWithoutActivating();

    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    const int bottomEdge = area.y() + area.height() - OverlayMetrics::bottomInset;
    EXPECT_EQ(panel.size(), QSize(OverlayMetrics::width, OverlayMetrics::compactHeight));
    EXPECT_EQ(panel.x(), area.x() + (area.width() - OverlayMetrics::width) / 2);
    EXPECT_EQ(panel.y() + panel.height(), bottomEdge);

    constexpr int withLiveText = 125;
    growing->setContentHeight(withLiveText);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return panel.height() == withLiveText; }));
    EXPECT_EQ(panel.y() + panel.height(), bottomEdge);
    EXPECT_EQ(panel.x(), area.x() + (area.width() - OverlayMetrics::width) / 2);
}

TEST(FloatingPanel, NeverTakesTheFocusAndOnlyTheOverlayLetsClicksThrough)
{
    FloatingPanel overlay(std::make_unique<QWidget>(), FloatingPanel::Clicks::passThrough);
    FloatingPanel card(std::make_unique<QWidget>(), FloatingPanel::Clicks::accepted);
    for (FloatingPanel *panel : {&overlay, &card}) {
        EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(panel->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    }
    EXPECT_TRUE(overlay.windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_FALSE(card.windowFlags().testFlag(Qt::WindowTransparentForInput));
}

} // namespace
