#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// Exact key presses for desktop tests, through XTest on a connection of their own (xdotool adds
// stray Control presses). Keys are named by their X key symbol ("Alt_R", "v").
class XTestKeys {
public:
    // The harness's X server, or the one named (":5").
    explicit XTestKeys(const QByteArray &displayName = {});
    ~XTestKeys();
    XTestKeys(const XTestKeys &) = delete;
    XTestKeys &operator=(const XTestKeys &) = delete;

    bool isOpen() const;
    bool down(const QString &keySymbol);
    bool up(const QString &keySymbol);
    // Down and up at once.
    bool tap(const QString &keySymbol);
    // The physical key, by its X keycode, whatever the layout puts on it.
    int keycode(const QString &keySymbol) const;
    bool downKeycode(int keycode);
    bool upKeycode(int keycode);
    // Whether the X server sees the key down right now.
    bool isDown(const QString &keySymbol) const;

private:
    struct Connection;
    std::unique_ptr<Connection> m_connection;
};
