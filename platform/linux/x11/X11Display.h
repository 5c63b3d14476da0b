#pragma once

#include <optional>

// Xlib's display type, declared so that no Xlib header reaches a header of ours.
struct _XDisplay;

// The one owner of an Xlib connection for the X11 backends: opens the default display ($DISPLAY)
// and closes it once. Neither copied nor moved; a backend that connects later keeps it in a
// unique_ptr.
class X11Display {
public:
    X11Display();
    ~X11Display();
    X11Display(const X11Display &) = delete;
    X11Display &operator=(const X11Display &) = delete;

    // False when the display could not be opened.
    explicit operator bool() const { return m_display != nullptr; }
    _XDisplay *get() const { return m_display; }

private:
    _XDisplay *m_display = nullptr;
};

// Catches the X errors of the requests made while it exists, instead of Xlib's default handler,
// which ends the process (a window can vanish between two requests). Nested traps are fine; one
// thread at a time, the thread that made the requests.
class X11ErrorTrap {
public:
    explicit X11ErrorTrap(const X11Display &display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap &) = delete;
    X11ErrorTrap &operator=(const X11ErrorTrap &) = delete;

    // Waits until the server has answered the requests so far; the code of the first error since
    // the trap was set (or since the last check), none when all succeeded.
    std::optional<int> check();

private:
    friend int trapX11Error(_XDisplay *, int code);

    _XDisplay *m_display;
    X11ErrorTrap *m_outer = nullptr;
    std::optional<int> m_error;
};
