#include "XTestPointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <memory>

namespace XTestPointer {

namespace {
struct DisplayCloser {
    void operator()(Display *display) const { XCloseDisplay(display); }
};
} // namespace

bool click(QPoint rootPosition, Button button)
{
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display)
        return false;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display.get(), &event, &error, &major, &minor))
        return false;
    const auto number = static_cast<unsigned int>(button);
    XTestFakeMotionEvent(display.get(), -1, rootPosition.x(), rootPosition.y(), CurrentTime);
    XTestFakeButtonEvent(display.get(), number, True, CurrentTime);
    XTestFakeButtonEvent(display.get(), number, False, CurrentTime);
    XSync(display.get(), False);
    return true;
}

} // namespace XTestPointer
