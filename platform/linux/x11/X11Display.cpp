#include "platform/linux/x11/X11Display.h"

#include <X11/Xlib.h>

#include <utility>

namespace {

// The innermost trap of this thread, and the handler that was in force before the outermost.
thread_local X11ErrorTrap *t_innermost = nullptr;
thread_local XErrorHandler t_previous = nullptr;

} // namespace

int trapX11Error(_XDisplay *display, int code)
{
    for (X11ErrorTrap *trap = t_innermost; trap; trap = trap->m_outer) {
        if (trap->m_display == display) {
            if (!trap->m_error)
                trap->m_error = code;
            return 0;
        }
    }
    // An error of a connection no trap watches: ignored rather than ending the process.
    return 0;
}

namespace {

int handleError(Display *display, XErrorEvent *event)
{
    return trapX11Error(display, event->error_code);
}

} // namespace

X11Display::X11Display() : m_display(XOpenDisplay(nullptr)) {}

X11Display::~X11Display()
{
    if (m_display)
        XCloseDisplay(m_display);
}

X11ErrorTrap::X11ErrorTrap(const X11Display &display) : m_display(display.get()), m_outer(t_innermost)
{
    if (!m_outer)
        t_previous = XSetErrorHandler(handleError);
    t_innermost = this;
}

X11ErrorTrap::~X11ErrorTrap()
{
    // Errors of requests still in flight arrive here, not in a handler that ends the process.
    if (m_display)
        XSync(m_display, False);
    t_innermost = m_outer;
    if (!m_outer)
        XSetErrorHandler(t_previous);
}

std::optional<int> X11ErrorTrap::check()
{
    if (m_display)
        XSync(m_display, False);
    return std::exchange(m_error, std::nullopt);
}
