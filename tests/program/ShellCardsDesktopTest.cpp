#include "support/DesktopHarness.h"
#include "support/DesktopTarget.h"
#include "support/TestSupport.h"

#include "shell/ShellFixture.h"
#include "support/DesktopNeeds.h"
#include "support/DesktopWindows.h"
#include "support/XTestKeys.h"
#include "support/XTestPointer.h"

#include "program/WindowMakers.h"
#include "shell/panels/SuggestionPanel.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using DesktopWindows::activeWindowIs;

// The hint card comes up over the program the user writes in, leaves its field focused, and its
// button works by a real mouse click.
TEST(ShellCardsDesktop, HintCardKeepsTheFocusedFieldAndItsButtonWorksByMouse)
{
    if (const auto why = DesktopNeeds::unmet({DesktopNeeds::Need::harness, DesktopNeeds::Need::xtest}))
        GTEST_SKIP() << *why;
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
    // Exposed means mapped by the window manager, which decides about the focus as it maps.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return panel->isVisible() && panel->windowHandle()->isExposed(); }));
    EXPECT_TRUE(activeWindowIs(target.window())) << "the card took the focus";
    EXPECT_FALSE(panel->isActiveWindow());

    auto *later = panel->content()->findChild<QPushButton *>(QStringLiteral("later"));
    ASSERT_NE(later, nullptr);
    // Clicked where the X server has the card, once that is where Qt placed it: the placement's
    // move after the map may reach the server after the card is exposed.
    std::vector<QRect> onServer;
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        onServer = DesktopWindows::viewableWindowsOf(QCoreApplication::applicationPid());
        return onServer.size() == 1 && onServer.front() == panel->geometry();
    })) << "the card is not where it was placed";
    const QPoint centre = onServer.front().topLeft() + later->mapTo(panel, later->rect().center());
    ASSERT_TRUE(XTestPointer::click(centre, XTestPointer::Button::left));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return models.windows.suggestionPanel() == nullptr; }))
        << "the click did not reach the card";
    EXPECT_EQ(models.settings.marrowHintDismissals(), 1);
    EXPECT_FALSE(models.settings.marrowLinkOpened());

    // The field the user wrote in still takes the keys.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return activeWindowIs(target.window()); }));
    XTestKeys keys;
    ASSERT_TRUE(keys.isOpen());
    ASSERT_TRUE(keys.down(QStringLiteral("x")));
    ASSERT_TRUE(keys.up(QStringLiteral("x")));
    EXPECT_TRUE(target.waitForValue(QStringLiteral("line"), QStringLiteral("x")));
}

} // namespace
