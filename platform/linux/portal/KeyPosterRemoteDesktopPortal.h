#pragma once

#include "platform/linux/dbus/RemoteKeyPoster.h"
#include "platform/linux/portal/PortalSession.h"

#include <QDBusConnection>
#include <QString>

#include <chrono>

// The paste keystroke on a Wayland desktop through the RemoteDesktop portal
// (org.freedesktop.portal.RemoteDesktop), keyboard only: KDE Plasma, whose compositor offers no
// virtual keyboard to clients. One session for the program's lifetime, closed at destruction.
//
// A modifier the user still holds on the real keyboard (the hotkey's Alt) joins the injected keys
// on KWin: post the paste only after the hotkey has been released.
class KeyPosterRemoteDesktopPortal final : public RemoteKeyPoster {
public:
    static constexpr std::chrono::milliseconds defaultAnswerTimeout = PortalSession::defaultAnswerTimeout;

    // The bus of the portal (the session bus); `note` takes the log lines of opening and closing.
    explicit KeyPosterRemoteDesktopPortal(QDBusConnection bus, NoteSink note = {},
                                          std::chrono::milliseconds answerTimeout = defaultAnswerTimeout);
    ~KeyPosterRemoteDesktopPortal() override;

protected:
    // Creates the session, asks for the keyboard and starts it. The reason when the desktop has no
    // portal, answers with a refusal (sway advertises the interface and answers code 2) or too late.
    QCoro::Task<Problem> openSession() override;
    bool hasSession() const override { return m_started; }
    QCoro::Task<Problem> postEvents(std::vector<RemoteKeyEvent> events) override;
    QString noSessionReason() const override;
    QString openedNote() const override;

private:
    static Problem problemOf(const QString &method, const PortalAnswer &answer);
    // One key to the session, awaited; holds its own bus and handle, so the poster may end meanwhile.
    static QCoro::Task<Problem> postKey(QDBusConnection bus, QString session, std::chrono::milliseconds timeout,
                                        bool keysym, int code, bool pressed);
    QCoro::Task<RemoteKeySequence::Sent> sendAs(std::vector<RemoteKeyEvent> events, bool keysyms);

    PortalSession m_session;
    bool m_started = false;
    // Keysyms first; evdev codes where the portal refuses keysyms.
    bool m_keycodesOnly = false;
    Lifetime m_lifetime;
};
