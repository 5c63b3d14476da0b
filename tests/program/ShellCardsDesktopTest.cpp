#include "support/DesktopHarness.h"
#include "support/DesktopTarget.h"
#include "support/TestSupport.h"

#include "shell/ShellFixture.h"
#include "shell/support/XTestPointer.h"
#include "system/support/XTestKeys.h"

#include "program/WindowMakers.h"
#include "shell/SuggestionPanel.h"

#include <QPushButton>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

bool activeWindowIs(quint64 window)
{
    return DesktopHarness::rootProperty(QStringLiteral("_NET_ACTIVE_WINDOW"))
        .contains(QStringLiteral("0x") + QString::number(window, 16));
}

// The hint card comes up over the program the user writes in, leaves its field focused, and its
// button works by a real mouse click.
TEST(ShellCardsDesktop, HintCardKeepsTheFocusedFieldAndItsButtonWorksByMouse)
{
    if (!DesktopHarness::inside())
        GTEST_SKIP() << "needs the desktop harness";
    DesktopTarget target;
    ASSERT_TRUE(target.start());
    ASSERT_TRUE(target.focus(QStringLiteral("line")));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return activeWindowIs(target.window()); }, 10s));

    ShellModels models;
    models.windows.setMarrowHintCardMaker(marrowHintCardMaker());
    models.settings.recordLaunch(models.clock.now().addDays(-15));
    models.windows.showMarrowHintIfDue();
    SuggestionPanel *panel = models.windows.suggestionPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return panel->isVisible() && panel->windowHandle()->isExposed(); }));
    TestSupport::processEventsFor(300ms);
    EXPECT_TRUE(activeWindowIs(target.window())) << "the card took the focus";
    EXPECT_FALSE(panel->isActiveWindow());

    auto *later = panel->content()->findChild<QPushButton *>(QStringLiteral("later"));
    ASSERT_NE(later, nullptr);
    const QPoint centre = later->mapToGlobal(later->rect().center());
    ASSERT_TRUE(XTestPointer::click(centre, XTestPointer::Button::left));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return models.windows.suggestionPanel() == nullptr; }))
        << "the click did not reach the card";
    EXPECT_EQ(models.settings.marrowHintDismissals(), 1);
    EXPECT_FALSE(models.settings.marrowLinkOpened());

    // The field the user wrote in still takes the keys.
    TestSupport::processEventsFor(200ms);
    EXPECT_TRUE(activeWindowIs(target.window()));
    XTestKeys keys;
    ASSERT_TRUE(keys.isOpen());
    ASSERT_TRUE(keys.down(QStringLiteral("x")));
    ASSERT_TRUE(keys.up(QStringLiteral("x")));
    EXPECT_TRUE(target.waitForValue(QStringLiteral("line"), QStringLiteral("x")));
}

} // namespace
