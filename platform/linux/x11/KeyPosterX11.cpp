#include "platform/linux/x11/KeyPosterX11.h"

#include "platform/linux/x11/X11Display.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

struct ModifierMapFree {
    void operator()(XModifierKeymap *map) const { XFreeModifiermap(map); }
};

} // namespace

struct KeyPosterX11::Connection {
    X11Display display;
};

KeyPosterX11::KeyPosterX11() = default;
KeyPosterX11::~KeyPosterX11() = default;

bool KeyPosterX11::connect()
{
    if (m_connection)
        return true;
    auto connection = std::make_unique<Connection>();
    if (!connection->display)
        return false;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(connection->display.get(), &event, &error, &major, &minor))
        return false;
    m_connection = std::move(connection);
    return true;
}

bool KeyPosterX11::isAvailable() const
{
    if (m_connection)
        return true;
    const X11Display display;
    int event = 0, error = 0, major = 0, minor = 0;
    return display && XTestQueryExtension(display.get(), &event, &error, &major, &minor);
}

bool KeyPosterX11::keyboardHeldElsewhere()
{
    if (!connect())
        return false;
    Display *display = m_connection->display.get();
    // X tells who holds the keyboard only by refusing a grab; ours is let go at once.
    const int status = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (status == GrabSuccess) {
        XUngrabKeyboard(display, CurrentTime);
        XFlush(display);
    }
    return status == AlreadyGrabbed || status == GrabFrozen;
}

QCoro::Task<Problem> KeyPosterX11::postPaste(PasteKeys keys)
{
    co_return pasteNow(keys);
}

Problem KeyPosterX11::pasteNow(PasteKeys pasteKeys)
{
    if (!connect())
        return Problem::because(QStringLiteral("Keine Verbindung zum X-Server für den Tastendruck"));
    Display *display = m_connection->display.get();
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode v = XKeysymToKeycode(display, XK_v);
    const bool withShift = pasteKeys == PasteKeys::controlShiftV;
    const KeyCode shift = withShift ? XKeysymToKeycode(display, XK_Shift_L) : KeyCode(0);
    if (control == 0 || v == 0 || (withShift && shift == 0))
        return Problem::because(withShift ? QStringLiteral("Keine Taste für Strg+Umschalt+V in der Tastenbelegung")
                                                 : QStringLiteral("Keine Taste für Strg+V in der Tastenbelegung"));

    // The modifier keys held right now. Lock keys are left alone: pressing Caps Lock again to
    // restore it would toggle it.
    std::array<char, 32> keys{};
    XQueryKeymap(display, keys.data());
    std::vector<KeyCode> held;
    std::unique_ptr<XModifierKeymap, ModifierMapFree> map(XGetModifierMapping(display));
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    if (map) {
        for (int modifier = 0; modifier < 8; ++modifier) {
            if (modifier == LockMapIndex)
                continue;
            for (int i = 0; i < map->max_keypermod; ++i) {
                const KeyCode code = map->modifiermap[modifier * map->max_keypermod + i];
                if (code == 0 || code == numLock || !(keys[code / 8] & (1 << (code % 8))))
                    continue;
                if (std::find(held.begin(), held.end(), code) == held.end())
                    held.push_back(code);
            }
        }
    }

    X11ErrorTrap errors(m_connection->display);
    for (KeyCode code : held)
        XTestFakeKeyEvent(display, code, False, CurrentTime);
    XTestFakeKeyEvent(display, control, True, CurrentTime);
    if (withShift)
        XTestFakeKeyEvent(display, shift, True, CurrentTime);
    XTestFakeKeyEvent(display, v, True, CurrentTime);
    XTestFakeKeyEvent(display, v, False, CurrentTime);
    if (withShift)
        XTestFakeKeyEvent(display, shift, False, CurrentTime);
    XTestFakeKeyEvent(display, control, False, CurrentTime);
    // Put back what the user still holds, so the next key they type keeps its modifier.
    for (KeyCode code : held)
        XTestFakeKeyEvent(display, code, True, CurrentTime);
    if (errors.check())
        return Problem::because(QStringLiteral("Der X-Server hat den Tastendruck abgelehnt"));
    return Problem::none();
}
