#include "platform/linux/model/LanguageModelHttp.h"

#include "platform/core/MainThread.h"
#include "platform/linux/http/HttpClientLinux.h"
#include "platform/linux/model/SocketOwner.h"

#include <QDir>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <atomic>

namespace {

using Availability = LanguageModel::Availability;

// Ollama unloads an idle model after five minutes; the pre-warm keeps it a little longer, so that
// the first dictations after the start do not wait for the load.
const QString prewarmKeepAlive = QStringLiteral("10m");
// A server's own error text is shown in the fallback reason; this much is enough to say what.
constexpr qsizetype maximumServerMessage = 200;

using Failure = HttpFailure::Kind;

// What one look at the model list found.
struct Probe {
    Availability availability = Availability::unavailable;
    QString modelName;
    // For the log; written only when it differs from the last one.
    QString note;
    // The server is another user's: why it is not asked.
    QString refusal = {};
};

QString seconds(std::chrono::milliseconds duration)
{
    return QLocale(QLocale::German).toString(double(duration.count()) / 1000.0);
}

// The failure's reason as a part of a sentence: "Verbindung abgelehnt".
QString cause(const HttpFailure &failure)
{
    return failure.reason.endsWith(QLatin1Char('.')) ? failure.reason.chopped(1) : failure.reason;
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
    explicit Connection(Config settings)
        : config(std::move(settings))
        , socketPath(unixSocketPath(config.endpoint).value_or(QString()))
        , base(socketPath.isEmpty() ? loopbackEndpoint(config.endpoint) : QUrl(QStringLiteral("http://localhost")))
    {
    }

    void note(const QString &message) const
    {
        if (config.note)
            config.note(message);
    }

    QString where() const { return socketPath.isEmpty() ? base->toString() : QStringLiteral("unix:") + socketPath; }

    // Neither a proxy nor a redirect may take a dictation elsewhere (the exchange uses no proxy
    // and follows no redirect here), nor may another user's server receive it.
    HttpRequest request(const QByteArray &verb, const QString &path, const QByteArray &body,
                        std::chrono::milliseconds timeout) const
    {
        HttpRequest request;
        request.verb = verb;
        request.url = *base;
        request.url.setPath(base->path() + path);
        request.socketPath = socketPath;
        request.headers = {{"Content-Type", "application/json"}};
        request.body = body;
        request.timeout = timeout;
        request.maximumBodyBytes = config.maximumBodyBytes;
        request.peerRefusal = [where = where(), named = config.serverAccount](qintptr descriptor) {
            return SocketOwner::refusal(descriptor, where, named);
        };
        return request;
    }

    QString currentRefusal() const
    {
        const QMutexLocker lock(&mutex);
        return refusal;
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
            refusal = probe.refusal;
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
    HttpClientLinux http;
    // Set for a server behind a Unix socket; the base then only names the host of the requests.
    const QString socketPath;
    // None: refused, nothing is ever sent.
    const std::optional<QUrl> base;
    std::atomic<Availability> availability{Availability::unavailable};
    mutable QMutex mutex;
    QString modelName;
    QString refusal;
    std::atomic<bool> probing{false};
    // Main thread only, like everything below.
    QString lastNote;
    LanguageModelHttp *owner = nullptr;
};

namespace {

using Connection = LanguageModelHttp::Connection;

QCoro::Task<HttpResult> send(std::shared_ptr<Connection> connection, QByteArray verb, QString path, QByteArray body,
                             std::chrono::milliseconds timeout)
{
    QCoro::Task<HttpResult> exchange = connection->http.run(connection->request(verb, path, body, timeout));
    HttpResult result = co_await std::move(exchange);
    co_return result;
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

Probe judge(const Connection &connection, const HttpResult &result)
{
    const QString where = connection.where();
    const QString asked = connection.config.model;
    const QString notAServer = QStringLiteral("Unter %1 antwortet kein Modell-Server (%2).").arg(where);
    if (const auto *failure = std::get_if<HttpFailure>(&result)) {
        if (failure->kind == Failure::refused)
            return {Availability::unavailable, asked, failure->reason, failure->reason};
        if (failure->kind == Failure::tooLarge)
            return {Availability::unavailable, asked, notAServer.arg(QStringLiteral("Modellliste zu groß"))};
        return {Availability::unavailable, asked,
                QStringLiteral("Kein Modell-Server unter %1 erreichbar (%2) – z. B. Ollama starten („ollama serve“) "
                               "oder mit QUILLMAR_MODEL_SERVER eine Adresse auf diesem Rechner nennen; bis dahin wird "
                               "regelbasiert bereinigt.")
                    .arg(where, cause(*failure))};
    }
    const HttpAnswer &answer = std::get<HttpAnswer>(result);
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
        QCoro::Task<HttpResult> asking =
            send(connection, "GET", QStringLiteral("/v1/models"), QByteArray(), connection->config.probeTimeout);
        HttpResult answer = co_await std::move(asking);
        // A busy machine may be slow to answer once: asked again with more time before the
        // server counts as absent.
        if (const auto *failure = std::get_if<HttpFailure>(&answer); failure && failure->kind == Failure::timedOut) {
            QCoro::Task<HttpResult> again = send(connection, "GET", QStringLiteral("/v1/models"), QByteArray(),
                                                 connection->config.probeRetryTimeout);
            answer = co_await std::move(again);
        }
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
            HttpCall *call = connection->http.start(connection->request("POST", QStringLiteral("/api/generate"),
                                                                        QJsonDocument(body).toJson(QJsonDocument::Compact),
                                                                        connection->config.requestTimeout));
            QObject::connect(call, &HttpCall::finished, call, &QObject::deleteLater);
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

        QCoro::Task<HttpResult> sending = send(connection, "POST", QStringLiteral("/v1/chat/completions"),
                                               QJsonDocument(body).toJson(QJsonDocument::Compact),
                                               connection->config.requestTimeout);
        const HttpResult result = co_await std::move(sending);
        if (const auto *failure = std::get_if<HttpFailure>(&result)) {
            switch (failure->kind) {
            case Failure::timedOut:
                throw LanguageModelError(
                    QStringLiteral("Der Modell-Server hat nicht innerhalb von %1 Sekunden geantwortet.")
                        .arg(seconds(connection->config.requestTimeout)));
            case Failure::tooLarge:
                throw LanguageModelError(QStringLiteral("Die Antwort des Modell-Servers ist größer als %1 KB.")
                                             .arg(connection->config.maximumBodyBytes / 1024));
            case Failure::refused:
                throw LanguageModelError(failure->reason);
            default:
                break;
            }
            throw LanguageModelError(QStringLiteral("Der Modell-Server unter %1 ist nicht erreichbar: %2")
                                         .arg(connection->where(), failure->reason));
        }
        const HttpAnswer &answer = std::get<HttpAnswer>(result);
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
    const QString account = qEnvironmentVariable("QUILLMAR_MODEL_SERVER_USER").trimmed();
    config.serverAccount = SocketOwner::accountNamed(account);
    if (!account.isEmpty() && !config.serverAccount && note)
        note(QStringLiteral("QUILLMAR_MODEL_SERVER_USER nennt kein Konto dieses Rechners („%1“); es gilt die übliche "
                            "Regel, wessen Server Diktate bekommt.")
                 .arg(account));
    config.note = std::move(note);
    return config;
}

std::optional<QString> LanguageModelHttp::unixSocketPath(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(QLatin1String("unix:")))
        return std::nullopt;
    const QString path = trimmed.mid(5);
    if (!QDir::isAbsolutePath(path))
        return std::nullopt;
    return QDir::cleanPath(path);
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
                                          "localhost, unix:/Pfad) sind erlaubt, denn kein Diktat verlässt den Rechner. "
                                          "Es wird regelbasiert bereinigt.")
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

QString LanguageModelHttp::refusal() const
{
    return m_connection->currentRefusal();
}

bool LanguageModelHttp::isProbing() const
{
    return m_connection->probing;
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
