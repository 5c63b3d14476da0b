#pragma once

#include "platform/linux/dbus/RemoteKeyPoster.h"

#include <QDBusConnection>
#include <QString>

#include <chrono>
#include <memory>

// The paste keystroke on GNOME (Wayland) through Mutter's own remote-desktop interface
// (org.gnome.Mutter.RemoteDesktop, not a public one): no consent dialog, where GNOME 43's portal
// waits for one. One session for the program's lifetime, stopped at destruction.
//
// Keysyms, which Mutter places on the user's layout (Shift included where the symbol needs it).
class KeyPosterMutter final : public RemoteKeyPoster {
public:
    static constexpr std::chrono::milliseconds defaultAnswerTimeout{5000};

    explicit KeyPosterMutter(QDBusConnection bus, NoteSink note = {},
                             std::chrono::milliseconds answerTimeout = defaultAnswerTimeout);
    ~KeyPosterMutter() override;

protected:
    // Creates and starts the session and sends a warm-up Shift, since Mutter drops the first key
    // after Start. The reason when Mutter is not there or refuses.
    QCoro::Task<Problem> openSession() override;
    bool hasSession() const override { return m_started; }
    QCoro::Task<Problem> postEvents(std::vector<RemoteKeyEvent> events) override;
    QString noSessionReason() const override;
    QString openedNote() const override;

private:
    // One key to the session, awaited; holds its own bus and session, so the poster may end meanwhile.
    static QCoro::Task<Problem> postKeysym(QDBusConnection bus, QString session, std::chrono::milliseconds timeout,
                                           quint32 keysym, bool pressed);
    void ended(const QString &why);
    // Stops the session; `waits` at the end of the program only, so that the message leaves first.
    void stop(bool waits);

    QDBusConnection m_bus;
    std::chrono::milliseconds m_answerTimeout;
    QString m_session;
    // Started and warmed up: keys may go.
    bool m_started = false;
    std::unique_ptr<QObject> m_sessionContext;
    Lifetime m_lifetime;
};
