#pragma once

#include "platform/core/Lifetime.h"

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <cstdint>
#include <memory>

class QDBusMessage;

// What a portal said to one request.
struct PortalAnswer {
    enum class Kind {
        // The Response came; `code` 0 is success, 1 the user said no, 2 the desktop cannot.
        answered,
        // The call itself failed (no portal, no such interface); `error` says why.
        refused,
        // Neither the call's reply and the Response came within the answer timeout.
        late,
        // The portal left the bus while the request was open.
        gone,
    };
    Kind kind = Kind::late;
    std::uint32_t code = 2;
    QVariantMap results;
    QString error;

    bool succeeded() const { return kind == Kind::answered && code == 0; }
};

// One session of an XDG desktop portal interface (org.freedesktop.portal.Desktop): CreateSession
// and the requests on the session, each answered by a Response signal on a request object whose
// path is known before the call, so that no answer slips past; the session's Closed signal and
// the portal's end. One timeout rule: a request's reply and its Response together within the
// answer timeout. Nothing waits on the thread: each request is awaited. Main thread only.
class PortalSession final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultAnswerTimeout{5000};
    static inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/portal/desktop");

    // interface: the portal's ("org.freedesktop.portal.RemoteDesktop"); tokenPrefix starts the
    // handle token of each request ("quillmar_tasten" → "quillmar_tasten1", …).
    PortalSession(QDBusConnection bus, QString interface, QString tokenPrefix,
                  std::chrono::milliseconds answerTimeout = defaultAnswerTimeout, QObject *parent = nullptr);
    // Closes an open session; the Close is sent, not waited for.
    ~PortalSession() override;
    PortalSession(const PortalSession &) = delete;
    PortalSession &operator=(const PortalSession &) = delete;

    // CreateSession with these options (the session's own token among them). On success the
    // session is open and its handle known.
    QCoro::Task<PortalAnswer> create(QVariantMap options);
    // A request on the open session: the session's handle, then `arguments`, then the options.
    QCoro::Task<PortalAnswer> request(QString method, QList<QVariant> arguments, QVariantMap options);

    bool isOpen() const { return !m_handle.isEmpty(); }
    const QString &handle() const { return m_handle; }
    QDBusConnection &bus() { return m_bus; }
    std::chrono::milliseconds answerTimeout() const { return m_answerTimeout; }

    // Ends the session on our side: the Close is sent; ended() does not follow.
    void close();
    // The same for the end of the program: waits for the Close's reply (bounded, without an event
    // loop), so that it leaves before the process ends.
    void closeAndWait();

    // The reply's error for a German reason: its text, else its name.
    static QString errorText(const QDBusMessage &reply);
    // A Response signal's code and results; a signal without them reads as a refusal (code 2).
    static PortalAnswer response(const QDBusMessage &message);
    // The session handle an answer names (a string or an object path); empty when none.
    static QString sessionHandle(const QVariantMap &results);

signals:
    // The desktop closed the session (portalGone false) or the portal left the bus; the session is
    // gone. A listener may destroy the session in it.
    void ended(bool portalGone);

private:
    QCoro::Task<PortalAnswer> send(QString method, QList<QVariant> arguments, QVariantMap options);
    void watchSession();
    void end(bool portalGone);

    QDBusConnection m_bus;
    QString m_interface;
    QString m_tokenPrefix;
    std::chrono::milliseconds m_answerTimeout;
    QString m_handle;
    // The Closed match and the portal's watcher of the open session; dropped with it.
    std::unique_ptr<QObject> m_watching;
    Lifetime m_lifetime;
};
