#include "XTestPointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <functional>
#include <memory>

namespace XTestPointer {

namespace {

struct DisplayCloser {
    void operator()(Display *display) const { XCloseDisplay(display); }
};

// Sends the events on a connection of their own and waits until the server has them.
bool send(const std::function<void(Display *)> &events)
{
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display)
        return false;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display.get(), &event, &error, &major, &minor))
        return false;
    events(display.get());
    XSync(display.get(), False);
    return true;
}

void button(Display *display, Button which, bool down)
{
    XTestFakeButtonEvent(display, static_cast<unsigned int>(which), down ? True : False, CurrentTime);
}

} // namespace

bool move(QPoint rootPosition)
{
    return send([&](Display *display) {
        XTestFakeMotionEvent(display, -1, rootPosition.x(), rootPosition.y(), CurrentTime);
    });
}

bool press(Button which)
{
    return send([&](Display *display) { button(display, which, true); });
}

bool release(Button which)
{
    return send([&](Display *display) { button(display, which, false); });
}

bool click(QPoint rootPosition, Button which)
{
    return send([&](Display *display) {
        XTestFakeMotionEvent(display, -1, rootPosition.x(), rootPosition.y(), CurrentTime);
        button(display, which, true);
        button(display, which, false);
    });
}

} // namespace XTestPointer
