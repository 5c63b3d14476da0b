#include "XTestKeys.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <array>

struct XTestKeys::Connection {
    Display *display = nullptr;
    ~Connection()
    {
        if (display)
            XCloseDisplay(display);
    }
    KeyCode code(const QString &symbol) const
    {
        const KeySym keysym = XStringToKeysym(symbol.toLatin1().constData());
        return keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
    }
    bool send(const QString &symbol, bool press) const { return sendCode(code(symbol), press); }
    bool sendCode(int keycode, bool press) const
    {
        if (keycode <= 0)
            return false;
        XTestFakeKeyEvent(display, keycode, press ? True : False, CurrentTime);
        XSync(display, False);
        return true;
    }
};

XTestKeys::XTestKeys(const QByteArray &displayName) : m_connection(std::make_unique<Connection>())
{
    m_connection->display = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
}

XTestKeys::~XTestKeys() = default;

bool XTestKeys::isOpen() const
{
    return m_connection->display != nullptr;
}

bool XTestKeys::down(const QString &keySymbol)
{
    return isOpen() && m_connection->send(keySymbol, true);
}

bool XTestKeys::up(const QString &keySymbol)
{
    return isOpen() && m_connection->send(keySymbol, false);
}

bool XTestKeys::tap(const QString &keySymbol)
{
    return down(keySymbol) && up(keySymbol);
}

int XTestKeys::keycode(const QString &keySymbol) const
{
    return isOpen() ? m_connection->code(keySymbol) : 0;
}

bool XTestKeys::downKeycode(int keycode)
{
    return isOpen() && m_connection->sendCode(keycode, true);
}

bool XTestKeys::upKeycode(int keycode)
{
    return isOpen() && m_connection->sendCode(keycode, false);
}

bool XTestKeys::isDown(const QString &keySymbol) const
{
    if (!isOpen())
        return false;
    const KeyCode keycode = m_connection->code(keySymbol);
    std::array<char, 32> keys{};
    XQueryKeymap(m_connection->display, keys.data());
    return keycode != 0 && (keys[keycode / 8] & (1 << (keycode % 8)));
}
