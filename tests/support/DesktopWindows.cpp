#include "DesktopWindows.h"

#include "support/DesktopHarness.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <functional>
#include <memory>
#include <optional>

namespace DesktopWindows {

namespace {

struct DisplayCloser {
    void operator()(Display *display) const { XCloseDisplay(display); }
};

struct XFreer {
    void operator()(void *data) const { XFree(data); }
};

std::optional<qint64> pidOf(Display *display, Window window, Atom pidAtom)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *raw = nullptr;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &raw)
        != Success)
        return std::nullopt;
    const std::unique_ptr<unsigned char, XFreer> data(raw);
    if (!data || format != 32 || items != 1)
        return std::nullopt;
    return qint64(*reinterpret_cast<unsigned long *>(data.get()));
}

} // namespace

bool activeWindowIs(quint64 window)
{
    return DesktopHarness::rootProperty(QStringLiteral("_NET_ACTIVE_WINDOW"))
        .contains(QStringLiteral("0x") + QString::number(window, 16));
}

bool activeWindowBelongsTo(qint64 pid)
{
    const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display)
        return false;
    const Atom activeAtom = XInternAtom(display.get(), "_NET_ACTIVE_WINDOW", True);
    const Atom pidAtom = XInternAtom(display.get(), "_NET_WM_PID", True);
    if (activeAtom == None || pidAtom == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *raw = nullptr;
    if (XGetWindowProperty(display.get(), DefaultRootWindow(display.get()), activeAtom, 0, 1, False, XA_WINDOW, &type,
                           &format, &items, &after, &raw)
        != Success)
        return false;
    const std::unique_ptr<unsigned char, XFreer> data(raw);
    if (!data || format != 32 || items != 1)
        return false;
    const Window active = *reinterpret_cast<Window *>(data.get());
    return active != None && pidOf(display.get(), active, pidAtom) == pid;
}

namespace {

// Calls `found` with each mapped, viewable window of the process.
void forEachViewableWindowOf(qint64 pid, const std::function<void(Display *, Window, const XWindowAttributes &)> &found)
{
    const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display)
        return;
    const Atom pidAtom = XInternAtom(display.get(), "_NET_WM_PID", True);
    if (pidAtom == None)
        return;
    std::vector<Window> pending{DefaultRootWindow(display.get())};
    while (!pending.empty()) {
        const Window window = pending.back();
        pending.pop_back();
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int childCount = 0;
        if (XQueryTree(display.get(), window, &root, &parent, &children, &childCount)) {
            const std::unique_ptr<Window, XFreer> owned(children);
            pending.insert(pending.end(), children, children + childCount);
        }
        XWindowAttributes attributes;
        if (pidOf(display.get(), window, pidAtom) != pid || !XGetWindowAttributes(display.get(), window, &attributes)
            || attributes.map_state != IsViewable)
            continue;
        found(display.get(), window, attributes);
    }
}

} // namespace

std::vector<QRect> viewableWindowsOf(qint64 pid)
{
    std::vector<QRect> found;
    forEachViewableWindowOf(pid, [&](Display *display, Window window, const XWindowAttributes &attributes) {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        found.emplace_back(x, y, attributes.width, attributes.height);
    });
    return found;
}

QStringList viewableWindowTitlesOf(qint64 pid)
{
    QStringList titles;
    forEachViewableWindowOf(pid, [&](Display *display, Window window, const XWindowAttributes &) {
        const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
        const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char *raw = nullptr;
        if (XGetWindowProperty(display, window, name, 0, 1024, False, utf8, &type, &format, &items, &after, &raw)
            != Success)
            return;
        const std::unique_ptr<unsigned char, XFreer> data(raw);
        if (data && format == 8)
            titles << QString::fromUtf8(reinterpret_cast<const char *>(data.get()), qsizetype(items));
    });
    return titles;
}

} // namespace DesktopWindows
