#pragma once

#include "platform/core/NoteSink.h"
#include "platform/services/KeyPoster.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QDBusMessage;

// The paste keystroke on a Wayland desktop through the RemoteDesktop portal
// (org.freedesktop.portal.RemoteDesktop), keyboard only: KDE Plasma, whose compositor offers no
// virtual keyboard to clients. One session for the program's lifetime, closed at destruction.
//
// A modifier the user still holds on the real keyboard (the hotkey's Alt) joins the injected keys
// on KWin: post the paste only after the hotkey has been released.
//
// The portal answers each step by a Response signal on a request object; every wait for one is
// bounded, and runs a local event loop that takes no user input.
class KeyPosterRemoteDesktopPortal final : public QObject, public KeyPoster {
public:
    static constexpr std::chrono::milliseconds defaultAnswerTimeout{5000};

    // The bus of the portal (the session bus); `note` takes the log lines of opening and closing.
    explicit KeyPosterRemoteDesktopPortal(QDBusConnection bus, NoteSink note = {},
                                          std::chrono::milliseconds answerTimeout = defaultAnswerTimeout);
    ~KeyPosterRemoteDesktopPortal() override;

    // Creates the session, asks for the keyboard and starts it. The reason when the desktop has no
    // portal, answers with a refusal (sway advertises the interface and answers code 2) or too late.
    Problem open();

    // A started session; false again once the desktop closed it, until the next paste opens a
    // new one (once per closing).
    bool isAvailable() const override;
    Problem postPaste(PasteKeys keys) override;
    // Wayland tells no client who holds the keyboard; the compositor sends the keys to the focus.
    bool keyboardHeldElsewhere() override { return false; }

private:
    struct Answer;
    Answer request(const QString &method, const QList<QVariant> &arguments, QVariantMap options);
    void sessionEnded(const QString &why);
    Problem postKey(bool keysym, int code, bool pressed);
    void close();

    QDBusConnection m_bus;
    NoteSink m_note;
    std::chrono::milliseconds m_answerTimeout;
    QString m_session;
    // Relays of the session's signals; dropped with the session.
    std::unique_ptr<QObject> m_sessionContext;
    bool m_reopenOnNextPaste = false;
    // Keysyms first; evdev codes where the portal refuses keysyms.
    bool m_keycodesOnly = false;
    int m_requests = 0;
};
