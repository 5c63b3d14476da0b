#pragma once

#include "platform/core/Lifetime.h"
#include "platform/core/NoteSink.h"
#include "platform/linux/dbus/RemoteKeySequence.h"
#include "platform/services/KeyPoster.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <vector>

// The paste keystroke through a remote-input session of a Wayland desktop on the bus (GNOME's
// Mutter, the RemoteDesktop portal): the life cycle both share. The session is opened when the
// desktop's route is chosen, without waiting on the thread. The desktop may end it at any time
// (its own "stop sharing" control, a restart of its service): it is opened again at once, once
// per ending; a session that ends again before a paste used it is opened again only when the next
// paste asks, so a desktop that closes every session at once is not asked in a loop. A paste posts
// its keys one call after the other, each awaited within the answer timeout: a desktop that does
// not answer costs the paste, never the main thread.
//
// Like every remote keyboard, the keys join what the user still holds: post the paste only after
// the hotkey has been released.
class RemoteKeyPoster : public QObject, public KeyPoster {
public:
    ~RemoteKeyPoster() override;

    // Opens the session; the reason when the desktop has none to give or refuses.
    QCoro::Task<Problem> open();

    // An open session; false again once the desktop ended it, until it is open again.
    bool isAvailable() const override;
    QCoro::Task<Problem> postPaste(PasteKeys keys) override;
    // Wayland tells no client who holds the keyboard; the compositor sends the keys to the focus.
    bool keyboardHeldElsewhere() override { return false; }

protected:
    explicit RemoteKeyPoster(NoteSink note);

    // The desktop's own steps. openSession() reports a later end through sessionEnded().
    virtual QCoro::Task<Problem> openSession() = 0;
    virtual bool hasSession() const = 0;
    // The events in order, each awaited; the first problem. Touches the poster after a wait only
    // while it lives.
    virtual QCoro::Task<Problem> postEvents(std::vector<RemoteKeyEvent> events) = 0;
    // "Keine Fernsteuerungssitzung …": a paste without a session, in the desktop's words.
    virtual QString noSessionReason() const = 0;
    // The log line of a session opened.
    virtual QString openedNote() const = 0;

    // The desktop ended the session: the reason goes to the log, and the session is opened again.
    void sessionEnded(const QString &why);
    void note(const QString &line) const;

private:
    QCoro::Task<> reopen();

    NoteSink m_note;
    bool m_opening = false;
    // The session now open was opened again after an ending and no paste has used it yet.
    bool m_reopenedUnused = false;
    // An ending whose new session waits for the next paste.
    bool m_reopenOwed = false;
    Lifetime m_lifetime;
};
