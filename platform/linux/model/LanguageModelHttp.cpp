#include "platform/linux/model/LanguageModelHttp.h"

#include "platform/core/MainThread.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>
#include <QTimer>

#include <QCoro/QCoroNetworkReply>

#include <atomic>

namespace {

using Availability = LanguageModel::Availability;

// Ollama unloads an idle model after five minutes; the pre-warm keeps it a little longer, so that
// the first dictations after the start do not wait for the load.
const QString prewarmKeepAlive = QStringLiteral("10m");
// A server's own error text is shown in the fallback reason; this much is enough to say what.
constexpr qsizetype maximumServerMessage = 200;

struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

// Codes below 100 are the transport's own (refused, closed, aborted), also after a status came.
bool failedOnTheWay(const QNetworkReply &reply)
{
    const int code = int(reply.error());
    if (code > 0 && code < 100)
        return true;
    return !reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

struct Answer {
    enum class Failure { none, unreachable, timedOut, tooLarge };
    Failure failure = Failure::none;
    int status = 0;
    QByteArray body;
};

// What one look at the model list found.
struct Probe {
    Availability availability = Availability::unavailable;
    QString modelName;
    // For the log; written only when it differs from the last one.
    QString note;
};

QString seconds(std::chrono::milliseconds duration)
{
    return QLocale(QLocale::German).toString(double(duration.count()) / 1000.0);
}

// The server's own words for an error: OpenAI's {"error": {"message": …}}, or {"error": "…"}.
QString serverMessage(const QByteArray &body)
{
    const QJsonValue error = QJsonDocument::fromJson(body).object().value(QStringLiteral("error"));
    QString message = error.isObject() ? error.toObject().value(QStringLiteral("message")).toString() : error.toString();
    message = message.simplified();
    if (message.size() > maximumServerMessage)
        message = message.left(maximumServerMessage) + QStringLiteral("…");
    return message;
}

} // namespace

struct LanguageModelHttp::Connection {
    explicit Connection(Config settings) : config(std::move(settings)), base(loopbackEndpoint(config.endpoint))
    {
        // Neither a proxy from the environment nor a redirect may take a dictation elsewhere.
        network.setProxy(QNetworkProxy::NoProxy);
        network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }

    void note(const QString &message) const
    {
        if (config.note)
            config.note(message);
    }

    QString where() const { return base->toString(); }

    QNetworkRequest request(const QString &path) const
    {
        QUrl url = *base;
        url.setPath(url.path() + path);
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        return request;
    }

    QString currentModel() const
    {
        const QMutexLocker lock(&mutex);
        return modelName;
    }

    void publish(const Probe &probe)
    {
        {
            const QMutexLocker lock(&mutex);
            modelName = probe.modelName;
        }
        availability = probe.availability;
        // The probe runs before every dictation: the log hears of a change, not of each look.
        if (probe.note != lastNote) {
            lastNote = probe.note;
            note(probe.note);
        }
        probing = false;
        if (owner)
            owner->probed.fire();
    }

    const Config config;
    // None: refused, nothing is ever sent.
    const std::optional<QUrl> base;
    QNetworkAccessManager network;
    std::atomic<Availability> availability{Availability::unavailable};
    mutable QMutex mutex;
    QString modelName;
    // Main thread only, like everything below.
    bool probing = false;
    QString lastNote;
    LanguageModelHttp *owner = nullptr;
};

namespace {

using Connection = LanguageModelHttp::Connection;

// Ends the request at the deadline and as soon as the body would pass the cap.
QCoro::Task<Answer> send(std::shared_ptr<Connection> connection, QByteArray verb, QString path, QByteArray body,
                         std::chrono::milliseconds timeout)
{
    const QNetworkRequest request = connection->request(path);
    const std::unique_ptr<QNetworkReply, ReplyDeleter> reply(verb == "POST" ? connection->network.post(request, body)
                                                                            : connection->network.get(request));
    Answer answer;
    QNetworkReply *const current = reply.get();
    const qint64 cap = connection->config.maximumBodyBytes;
    // Owned by the reply, which goes later (deleteLater): its abort resumes this frame from inside
    // the timer's own signal, so the timer must outlive the frame. Stopped before the frame ends.
    auto *deadline = new QTimer(current);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, current, [&answer, current] {
        answer.failure = Answer::Failure::timedOut;
        current->abort();
    });
    const auto holdToCap = [&answer, current, cap] {
        const QVariant announced = current->header(QNetworkRequest::ContentLengthHeader);
        if (current->bytesAvailable() > cap || (announced.isValid() && announced.toLongLong() > cap)) {
            answer.failure = Answer::Failure::tooLarge;
            current->abort();
        }
    };
    QObject::connect(current, &QNetworkReply::metaDataChanged, deadline, holdToCap);
    QObject::connect(current, &QNetworkReply::readyRead, deadline, holdToCap);
    deadline->start(timeout);
    co_await qCoro(current).waitForFinished();
    deadline->stop();
    QObject::disconnect(current, nullptr, deadline, nullptr);
    if (answer.failure != Answer::Failure::none)
        co_return answer;
    if (failedOnTheWay(*current)) {
        answer.failure = Answer::Failure::unreachable;
        co_return answer;
    }
    answer.status = current->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = current->readAll();
    if (answer.body.size() > cap)
        answer.failure = Answer::Failure::tooLarge;
    co_return answer;
}

// The models of a GET /v1/models answer; none when it is not such an answer.
std::optional<QStringList> listedModels(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue data = document.object().value(QStringLiteral("data"));
    if (!data.isArray())
        return std::nullopt;
    QStringList models;
    for (const QJsonValue &entry : data.toArray()) {
        const QString id = entry.toObject().value(QStringLiteral("id")).toString();
        if (!id.isEmpty())
            models << id;
    }
    return models;
}

Probe judge(const Connection &connection, const Answer &answer)
{
    const QString where = connection.where();
    const QString asked = connection.config.model;
    const QString notAServer = QStringLiteral("Unter %1 antwortet kein Modell-Server (%2).").arg(where);
    switch (answer.failure) {
    case Answer::Failure::unreachable:
    case Answer::Failure::timedOut:
        return {Availability::unavailable, asked,
                QStringLiteral("Kein Modell-Server unter %1 erreichbar – z. B. Ollama starten („ollama serve“) oder "
                               "mit QUILLMAR_MODEL_SERVER eine Adresse auf diesem Rechner nennen; bis dahin wird "
                               "regelbasiert bereinigt.")
                    .arg(where)};
    case Answer::Failure::tooLarge:
        return {Availability::unavailable, asked, notAServer.arg(QStringLiteral("Modellliste zu groß"))};
    case Answer::Failure::none:
        break;
    }
    // llama-server answers 503 while it loads its model.
    if (answer.status == 503)
        return {Availability::modelLoading, asked,
                QStringLiteral("Der Modell-Server unter %1 lädt das Modell noch.").arg(where)};
    if (answer.status != 200)
        return {Availability::unavailable, asked,
                notAServer.arg(QStringLiteral("HTTP %1 auf /v1/models").arg(answer.status))};
    const std::optional<QStringList> models = listedModels(answer.body);
    if (!models)
        return {Availability::unavailable, asked, notAServer.arg(QStringLiteral("keine Modellliste"))};
    if (asked.isEmpty()) {
        if (models->isEmpty())
            return {Availability::modelNotReady, QString(),
                    QStringLiteral("Der Modell-Server unter %1 bietet kein Modell an – z. B. „ollama pull "
                                   "qwen2.5:3b“ ausführen.")
                        .arg(where)};
        return {Availability::available, models->first(),
                QStringLiteral("Modell-Server unter %1 bereit, Modell %2.").arg(where, models->first())};
    }
    // Ollama lists a model pulled without a tag as "name:latest".
    for (const QString &model : *models)
        if (model == asked || model == asked + QStringLiteral(":latest"))
            return {Availability::available, model,
                    QStringLiteral("Modell-Server unter %1 bereit, Modell %2.").arg(where, model)};
    return {Availability::modelNotReady, asked,
            QStringLiteral("Der Modell-Server unter %1 bietet das Modell %2 nicht an (vorhanden: %3).")
                .arg(where, asked, models->isEmpty() ? QStringLiteral("keines") : models->join(QStringLiteral(", ")))};
}

// Started without anyone awaiting it; the connection it holds keeps the network alive meanwhile.
QCoro::Task<> probe(std::shared_ptr<Connection> connection)
{
    Probe found;
    try {
        QCoro::Task<Answer> asking =
            send(connection, "GET", QStringLiteral("/v1/models"), QByteArray(), connection->config.probeTimeout);
        const Answer answer = co_await std::move(asking);
        found = judge(*connection, answer);
    } catch (const std::exception &error) {
        found = {Availability::unavailable, connection->config.model,
                 QStringLiteral("Modell-Server unter %1 nicht befragt: %2")
                     .arg(connection->where(), QString::fromUtf8(error.what()))};
    }
    connection->publish(found);
}

class HttpSession final : public LanguageModelSession {
public:
    HttpSession(std::shared_ptr<Connection> connection, QString instructions, QString model)
        : m_connection(std::move(connection)), m_instructions(std::move(instructions)), m_model(std::move(model))
    {
    }

    void prewarm() override
    {
        // Called off the main thread; the network lives on it.
        std::weak_ptr<Connection> weak = m_connection;
        MainThread::post([weak, model = m_model] {
            const std::shared_ptr<Connection> connection = weak.lock();
            if (!connection || !connection->base || model.isEmpty())
                return;
            // Ollama loads the model for an empty generation and keeps it loaded for keep_alive; a
            // server without this call answers 404, which changes nothing.
            const QJsonObject body{{QStringLiteral("model"), model},
                                   {QStringLiteral("prompt"), QString()},
                                   {QStringLiteral("keep_alive"), prewarmKeepAlive},
                                   {QStringLiteral("stream"), false}};
            QNetworkReply *reply = connection->network.post(connection->request(QStringLiteral("/api/generate")),
                                                            QJsonDocument(body).toJson(QJsonDocument::Compact));
            QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
        });
    }

    QCoro::Task<QString> respond(QString prompt, GenerationOptions options) override
    {
        const std::shared_ptr<Connection> connection = m_connection;
        if (!connection->base)
            throw LanguageModelError(
                QStringLiteral("Die Adresse des Modell-Servers liegt nicht auf diesem Rechner; es wird nichts gesendet."));
        if (m_model.isEmpty())
            throw LanguageModelError(QStringLiteral("Der Modell-Server bietet kein Modell an."));

        const QJsonArray messages{
            QJsonObject{{QStringLiteral("role"), QStringLiteral("system")}, {QStringLiteral("content"), m_instructions}},
            QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), prompt}},
        };
        QJsonObject body{{QStringLiteral("model"), m_model},
                         {QStringLiteral("messages"), messages},
                         {QStringLiteral("stream"), false}};
        if (options.temperature)
            body.insert(QStringLiteral("temperature"), *options.temperature);
        if (options.maximumResponseTokens)
            body.insert(QStringLiteral("max_tokens"), *options.maximumResponseTokens);

        QCoro::Task<Answer> sending = send(connection, "POST", QStringLiteral("/v1/chat/completions"),
                                           QJsonDocument(body).toJson(QJsonDocument::Compact),
                                           connection->config.requestTimeout);
        const Answer answer = co_await std::move(sending);
        switch (answer.failure) {
        case Answer::Failure::timedOut:
            throw LanguageModelError(QStringLiteral("Der Modell-Server hat nicht innerhalb von %1 Sekunden geantwortet.")
                                         .arg(seconds(connection->config.requestTimeout)));
        case Answer::Failure::unreachable:
            throw LanguageModelError(
                QStringLiteral("Der Modell-Server unter %1 ist nicht erreichbar.").arg(connection->where()));
        case Answer::Failure::tooLarge:
            throw LanguageModelError(QStringLiteral("Die Antwort des Modell-Servers ist größer als %1 KB.")
                                         .arg(connection->config.maximumBodyBytes / 1024));
        case Answer::Failure::none:
            break;
        }
        if (answer.status != 200) {
            const QString message = serverMessage(answer.body);
            throw LanguageModelError(QStringLiteral("Der Modell-Server meldete HTTP %1").arg(answer.status)
                                     + (message.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + message));
        }
        const QJsonValue content = QJsonDocument::fromJson(answer.body)
                                       .object()
                                       .value(QStringLiteral("choices"))
                                       .toArray()
                                       .at(0)
                                       .toObject()
                                       .value(QStringLiteral("message"))
                                       .toObject()
                                       .value(QStringLiteral("content"));
        if (!content.isString())
            throw LanguageModelError(QStringLiteral("Der Modell-Server gab keine lesbare Antwort."));
        co_return content.toString();
    }

private:
    std::shared_ptr<Connection> m_connection;
    QString m_instructions;
    QString m_model;
};

} // namespace

LanguageModelHttp::Config LanguageModelHttp::configFromEnvironment(NoteSink note)
{
    Config config;
    const QString endpoint = qEnvironmentVariable("QUILLMAR_MODEL_SERVER").trimmed();
    if (!endpoint.isEmpty())
        config.endpoint = endpoint;
    config.model = qEnvironmentVariable("QUILLMAR_MODEL").trimmed();
    config.note = std::move(note);
    return config;
}

std::optional<QUrl> LanguageModelHttp::loopbackEndpoint(const QString &text)
{
    QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host().isEmpty())
        return std::nullopt;
    const QString host = url.host();
    QHostAddress address;
    const bool loopback = host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
                          || (address.setAddress(host) && address.isLoopback());
    if (!loopback)
        return std::nullopt;
    // The API's paths are added to the base, so a base given as …/v1 is taken as the server.
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.endsWith(QLatin1String("/v1")))
        path.chop(3);
    url.setPath(path);
    url.setQuery(QString());
    url.setFragment(QString());
    url.setUserInfo(QString());
    return url;
}

LanguageModelHttp::LanguageModelHttp(Config config) : m_connection(std::make_shared<Connection>(std::move(config)))
{
    m_connection->owner = this;
    if (!m_connection->base)
        m_connection->note(QStringLiteral("Modell-Server %1 abgelehnt: nur Adressen dieses Rechners (127.0.0.0/8, ::1, "
                                          "localhost) sind erlaubt, denn kein Diktat verlässt den Rechner. Es wird "
                                          "regelbasiert bereinigt.")
                               .arg(m_connection->config.endpoint));
}

LanguageModelHttp::~LanguageModelHttp()
{
    m_connection->owner = nullptr;
}

LanguageModel::Availability LanguageModelHttp::availability() const
{
    return m_connection->availability;
}

QString LanguageModelHttp::modelName() const
{
    return m_connection->currentModel();
}

void LanguageModelHttp::refreshAvailability()
{
    const std::shared_ptr<Connection> connection = m_connection;
    if (!connection->base) {
        // Nothing to ask; those waiting still hear the answer, as after a probe.
        std::weak_ptr<Connection> weak = connection;
        MainThread::post([weak] {
            if (const auto alive = weak.lock(); alive && alive->owner)
                alive->owner->probed.fire();
        });
        return;
    }
    if (connection->probing)
        return;
    connection->probing = true;
    probe(connection);
}

std::unique_ptr<LanguageModelSession> LanguageModelHttp::makeSession(const QString &instructions)
{
    return std::make_unique<HttpSession>(m_connection, instructions, m_connection->currentModel());
}
