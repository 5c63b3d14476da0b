// Whether the clipboard outlives the program: only when a clipboard manager owns the
// CLIPBOARD_MANAGER selection, which Qt hands the contents to at exit.

#include "platform/linux/x11/PasteboardX11.h"

#include "support/DesktopNeeds.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <memory>

namespace {

struct DisplayCloser {
    void operator()(Display *display) const { XCloseDisplay(display); }
};

// A stand-in clipboard manager: a client of its own that owns the selection while it lives.
class ClipboardManagerStandIn {
public:
    ClipboardManagerStandIn() : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display)
            return;
        const Window window = XCreateSimpleWindow(m_display.get(), DefaultRootWindow(m_display.get()), 0, 0, 1, 1, 0, 0, 0);
        const Atom selection = XInternAtom(m_display.get(), "CLIPBOARD_MANAGER", False);
        XSetSelectionOwner(m_display.get(), selection, window, CurrentTime);
        XSync(m_display.get(), False);
        m_owns = XGetSelectionOwner(m_display.get(), selection) == window;
    }
    bool owns() const { return m_owns; }

private:
    std::unique_ptr<Display, DisplayCloser> m_display;
    bool m_owns = false;
};

} // namespace

TEST(PasteboardX11DesktopTest, OutlivesTheProgramOnlyWhileAClipboardManagerRuns)
{
    if (const auto why = DesktopNeeds::unmet({DesktopNeeds::Need::harness}))
        GTEST_SKIP() << *why;
    PasteboardX11 pasteboard;
    EXPECT_FALSE(pasteboard.outlivesProgram()) << "the harness runs no clipboard manager";
    {
        ClipboardManagerStandIn manager;
        ASSERT_TRUE(manager.owns());
        EXPECT_TRUE(pasteboard.outlivesProgram());
    }
    // The selection goes with its owner's connection.
    EXPECT_FALSE(pasteboard.outlivesProgram());
}
