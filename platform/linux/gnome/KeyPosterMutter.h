#pragma once

#include "platform/core/NoteSink.h"
#include "platform/services/KeyPoster.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

// The paste keystroke on GNOME (Wayland) through Mutter's own remote-desktop interface
// (org.gnome.Mutter.RemoteDesktop, not a public one): no consent dialog, where GNOME 43's portal
// waits for one. One session for the program's lifetime, stopped at destruction.
//
// Keysyms, which Mutter places on the user's layout (Shift included where the symbol needs it).
// Like every remote keyboard, the keys join what the user still holds: post the paste only after
// the hotkey has been released.
class KeyPosterMutter final : public QObject, public KeyPoster {
public:
    static constexpr std::chrono::milliseconds defaultAnswerTimeout{5000};

    explicit KeyPosterMutter(QDBusConnection bus, NoteSink note = {},
                             std::chrono::milliseconds answerTimeout = defaultAnswerTimeout);
    ~KeyPosterMutter() override;

    // Creates and starts the session and sends a warm-up Shift, since Mutter drops the first key
    // after Start. The reason when Mutter is not there or refuses.
    Problem open();

    // A started session; false again once Mutter closed it, until the next paste opens a new one
    // (once per closing).
    bool isAvailable() const override;
    Problem postPaste(PasteKeys keys) override;
    // Wayland tells no client who holds the keyboard.
    bool keyboardHeldElsewhere() override { return false; }

private:
    Problem postKeysym(quint32 keysym, bool pressed);
    void sessionEnded(const QString &why);
    void stop();

    QDBusConnection m_bus;
    NoteSink m_note;
    std::chrono::milliseconds m_answerTimeout;
    QString m_session;
    std::unique_ptr<QObject> m_sessionContext;
    bool m_reopenOnNextPaste = false;
};
