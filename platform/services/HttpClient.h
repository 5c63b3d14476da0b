#pragma once

#include "platform/core/Problem.h"

#include <QByteArray>
#include <QByteArrayView>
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

// One HTTP/1.1 request, bounded in time and size: the law portal, the update feed and archive,
// the model server and the speech model's download all go through it. The headers of the answer
// come back raw.
struct HttpAnswer;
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
    // The most body bytes taken, kept or handed to bodySink.
    qint64 maximumBodyBytes = qint64(4) << 20;
    // 0: a redirect is the answer. Otherwise each target is asked of redirectRefusal first.
    int maximumRedirects = 0;
    // A problem when the redirect may not be followed.
    std::function<Problem(const QUrl &target)> redirectRefusal;
    // Asked once the connection stands and before a byte is sent: a problem refuses the peer.
    std::function<Problem(qintptr descriptor)> peerRefusal;
    // Asked with the status and headers of the final answer (after redirects) before any of its
    // body is taken: a problem ends the request, refused.
    std::function<Problem(const HttpAnswer &head)> headRefusal;
    // Set: the body goes here piece by piece as it arrives (a download streamed to a file) and the
    // answer carries none. A problem ends the request, refused.
    std::function<Problem(QByteArrayView piece)> bodySink;
};

struct HttpAnswer {
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The first header of that name, compared without regard to case; none when missing.
    std::optional<QByteArray> header(const QByteArray &name) const;
    // "Der Server antwortet mit HTTP 404." — the one text for a status that is not the answer asked for.
    static QString statusReason(int status);
};

struct HttpFailure {
    // Why a request ended without an answer; each kind has its German text (text()), which every
    // failure's reason starts from, so that no English text of a library reaches the user.
    enum class Kind {
        noNetwork,         // the network is down or this machine has no route
        nameNotFound,      // the host name does not resolve
        connectionRefused, // nothing listens at the address
        connectionClosed,  // the server closed before the answer was whole
        timedOut,
        tls,               // no secure connection: certificate or handshake
        malformed,         // not HTTP, or broken framing
        tooLarge,
        refused,           // a rule of ours: the peer, a redirect, the head or the body's receiver
        cancelled,
        failed,            // any other failure of the connection
    };
    Kind kind = Kind::failed;
    // German, for the log and the user: text(kind) or a more precise sentence of the same cause.
    QString reason;

    static QList<Kind> allKinds();
    // The general German sentence for a kind.
    static QString text(Kind kind);
};

using HttpResult = std::variant<HttpAnswer, HttpFailure>;

// One request under way. `finished` comes exactly once and always from the event loop, never from
// inside a socket's own signal, so its receiver may delete the call or start the next one.
// cancel() and deleting the call end the request at once, also from inside `finished`.
class HttpCall : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Ends the request with a "cancelled" failure (delivered like any other ending).
    virtual void cancel() = 0;
    // Ends the request without a word to anyone and deletes the call later; safe anywhere, also
    // inside `finished`.
    virtual void release() = 0;
    virtual bool isFinished() const = 0;

    struct Release {
        void operator()(HttpCall *call) const { call->release(); }
    };
    // Owns a running call: letting it go ends the request.
    using Handle = std::unique_ptr<HttpCall, Release>;

signals:
    void finished(const HttpResult &result);
};

// The program's one HTTP client. Main thread only.
class HttpClient {
public:
    virtual ~HttpClient() = default;

    // Starts one request at once; `parent` (optional) owns the call.
    virtual HttpCall *start(HttpRequest request, QObject *parent = nullptr) = 0;

    // Awaits one request; `owner` (optional) cancels it by ending first or through cancelAll().
    QCoro::Task<HttpResult> run(HttpRequest request, QObject *owner = nullptr);
    // Cancels every running request that `owner` holds.
    static void cancelAll(QObject *owner);
};
