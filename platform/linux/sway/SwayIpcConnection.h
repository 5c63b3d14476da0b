#pragma once

#include "platform/core/Awaited.h"
#include "platform/core/Lifetime.h"
#include "platform/core/Problem.h"
#include "platform/linux/sway/SwayIpcFrames.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <deque>
#include <memory>
#include <variant>

class QLocalSocket;

// One connection to sway's IPC socket: the framing, each reply matched to its request, and the
// events of a subscription. sway answers the requests of one socket in their order, each reply
// carrying its request's type: a reply is handed to the oldest open request and must be of its
// type. A request whose wait timed out stays in line, so that its late reply is dropped when it
// comes instead of answering the next question; a reply of another type means the two sides are
// out of step, and the connection is given up (the next askNow() connects again). Main thread only.
class SwayIpcConnection final : public QObject {
    Q_OBJECT
public:
    // sway answers within milliseconds; a compositor that does not within this is stuck.
    static constexpr std::chrono::milliseconds defaultAnswerTimeout{3000};
    // The reply's payload (JSON), or why there is none.
    using Reply = std::variant<QByteArray, QString>;

    explicit SwayIpcConnection(QString socketPath, std::chrono::milliseconds answerTimeout = defaultAnswerTimeout,
                               QObject *parent = nullptr);
    ~SwayIpcConnection() override;
    SwayIpcConnection(const SwayIpcConnection &) = delete;
    SwayIpcConnection &operator=(const SwayIpcConnection &) = delete;

    // Connects without blocking the thread; the reason when the socket cannot be reached.
    QCoro::Task<Problem> open();
    bool isOpen() const;

    // Sends the request and waits for its reply without blocking the thread.
    QCoro::Task<Reply> ask(std::uint32_t type, QByteArray payload);
    // The same for a caller that must have the reply before it goes on (the hotkey's unbinding at
    // its stop, before the next binding): blocks this thread until the reply comes, at most the
    // answer timeout. Connects again first where the connection was
    // given up.
    Reply askNow(std::uint32_t type, const QByteArray &payload);
    // Sends the request without waiting; its reply is dropped when it comes.
    void tell(std::uint32_t type, const QByteArray &payload);
    // Handles the messages that have arrived, for a caller that needs the latest events before the
    // event loop runs again.
    void readWaiting() { readAvailable(); }
    // Sends what is still waiting to be written and ends the connection; open requests get "no
    // answer". ended() does not follow.
    void close();

    // The reason "sway antwortete nicht" of a request whose reply did not come in time.
    static QString noAnswer();

signals:
    // A message of a subscription (its type carries the high bit). Handled in the turn it was read;
    // a listener must not destroy the connection in it (deleteLater does).
    void event(const SwayIpcMessage &message);
    // The socket closed or the stream broke; every open request has been answered with the reason.
    void ended(const QString &reason);

private:
    struct Pending {
        std::uint32_t type = 0;
        // Empty for a request nobody waits for (any more).
        std::weak_ptr<Awaited<Reply>> answer;
    };

    void connectSocket();
    void readAvailable();
    // False when the connection ended on it (the caller stops reading).
    bool handle(const SwayIpcMessage &message, const LifetimeToken &alive);
    void giveUp(const QString &reason, bool announce);
    void answerAll(const QString &reason);

    QString m_path;
    std::chrono::milliseconds m_timeout;
    std::unique_ptr<QLocalSocket> m_socket;
    SwayIpcFrames m_frames;
    std::deque<Pending> m_pending;
    bool m_wasOpened = false;
    Lifetime m_lifetime;
};
