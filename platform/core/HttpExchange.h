#pragma once

#include "platform/core/Problem.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QIODevice;

// One HTTP/1.1 request and its answer, bounded in time and size: the law portal, the update feed
// and the model server all go through it. It speaks HTTP itself over a socket rather than through
// QNetworkAccessManager, whose header parsing reads past a heap block on "Last-Modified: ," in
// Qt 6.4.2 for every answer that carries it; the headers come back raw.
struct HttpRequest {
    QByteArray verb = "GET";
    // http or https; with socketPath set only its path and query are used.
    QUrl url;
    // A Unix socket to speak to instead of the url's host.
    QString socketPath;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    std::chrono::milliseconds timeout{30000};
    // The timeout counts from the last byte received rather than from the start.
    bool timeoutRestartsOnData = false;
    // Above the timeout that restarts: the whole request ends after this long however steadily a
    // server trickles. Zero: no such bound (a download the user watches and can cancel, bounded
    // in size).
    std::chrono::milliseconds totalTimeout{0};
    qint64 maximumBodyBytes = qint64(4) << 20;
    // 0: a redirect is the answer. Otherwise each target is asked of redirectRefusal first.
    int maximumRedirects = 0;
    // A problem when the redirect may not be followed.
    std::function<Problem(const QUrl &target)> redirectRefusal;
    // Asked once the connection stands and before a byte is sent: a problem refuses the peer.
    std::function<Problem(qintptr descriptor)> peerRefusal;
};

struct HttpAnswer {
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The first header of that name, compared without regard to case; none when missing.
    std::optional<QByteArray> header(const QByteArray &name) const;
};

struct HttpFailure {
    enum class Kind { unreachable, timedOut, tooLarge, refused, cancelled };
    Kind kind = Kind::unreachable;
    // German, for the log and the user.
    QString reason;
};

using HttpResult = std::variant<HttpAnswer, HttpFailure>;

// Runs one request from construction on. `finished` comes exactly once and always from the event
// loop, never from inside a socket's own signal, so its receiver may delete the exchange or start
// the next one. cancel() and the destructor end the request at once, also from inside `finished`.
class HttpExchange : public QObject {
    Q_OBJECT
public:
    explicit HttpExchange(HttpRequest request, QObject *parent = nullptr);
    ~HttpExchange() override;

    // Ends the request with a "cancelled" failure (delivered like any other ending).
    void cancel();
    // Ends the request without a word to anyone and deletes the exchange later; safe anywhere,
    // also inside `finished`.
    void release();
    struct Release {
        void operator()(HttpExchange *exchange) const { exchange->release(); }
    };
    // Owns a running exchange: letting it go ends the request.
    using Handle = std::unique_ptr<HttpExchange, Release>;
    bool isFinished() const { return m_done; }

    // Awaits one exchange; `owner` (optional) cancels it by ending first or by cancelling its
    // children (see cancelAll).
    static QCoro::Task<HttpResult> run(HttpRequest request, QObject *owner = nullptr);
    // Cancels every running exchange that `owner` holds.
    static void cancelAll(QObject *owner);

    // The reason text for a timeout of that length.
    static QString timeoutReason(std::chrono::milliseconds timeout);
    // The reason text for a request that took longer than its total bound.
    static QString totalTimeoutReason(std::chrono::milliseconds timeout);

signals:
    void finished(const HttpResult &result);

private:
    void connectTo(const QUrl &url);
    void send();
    void received();
    void parse();
    // True when `more` body bytes stay within the cap; else ends the request as too large.
    bool fits(qint64 more);
    void socketFailed(const QString &reason);
    void end(HttpResult result);
    void dropSocket();

    HttpRequest m_request;
    QUrl m_current;
    int m_redirects = 0;
    QIODevice *m_socket = nullptr;
    class QTimer *m_timer = nullptr;
    class QTimer *m_totalTimer = nullptr;
    QByteArray m_buffer;
    HttpAnswer m_answer;
    enum class Phase { connecting, head, body, chunkSize, chunkData } m_phase = Phase::connecting;
    qint64 m_remaining = -1; // body bytes still to come; -1 until the connection closes
    bool m_sent = false;
    bool m_done = false;
};
