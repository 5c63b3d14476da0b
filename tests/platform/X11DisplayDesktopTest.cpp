#include "platform/linux/x11/X11Display.h"
#include "support/DesktopNeeds.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace {

// An id no client has been given: every request on it is refused with BadWindow.
constexpr Window kNoSuchWindow = 0x1;

} // namespace

TEST(X11ErrorTrapDesktop, ARefusedRequestIsAValueOfItsOwnTrapAndTheProcessGoesOn)
{
    if (const auto why = DesktopNeeds::unmet({DesktopNeeds::Need::harness}))
        GTEST_SKIP() << *why;
    const X11Display display;
    ASSERT_TRUE(display);
    X11ErrorTrap outer(display);
    {
        X11ErrorTrap inner(display);
        XMapWindow(display.get(), kNoSuchWindow);
        EXPECT_EQ(inner.check(), std::optional<int>(BadWindow));
        EXPECT_EQ(inner.check(), std::nullopt) << "an error is reported once";
        XUnmapWindow(display.get(), kNoSuchWindow);
    }
    // The inner trap took its errors, also those still in flight when it ended.
    EXPECT_EQ(outer.check(), std::nullopt);
    XMapWindow(display.get(), kNoSuchWindow);
    EXPECT_EQ(outer.check(), std::optional<int>(BadWindow));
}
