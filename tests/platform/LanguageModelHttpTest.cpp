#include "platform/linux/model/LanguageModelHttp.h"

#include "platform/core/MainThread.h"
#include "support/ModelServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QNetworkInterface>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Availability = LanguageModel::Availability;
using namespace std::chrono_literals;

// Every answer gets all the time a loaded machine needs; a test of a time-out sets its own.
LanguageModelHttp::Config configFor(const QString &endpoint, QStringList *notes, const QString &model = QString())
{
    LanguageModelHttp::Config config;
    config.endpoint = endpoint;
    config.model = model;
    config.probeTimeout = ModelServer::patientTimeout;
    config.probeRetryTimeout = ModelServer::patientTimeout;
    config.requestTimeout = ModelServer::patientTimeout;
    config.note = [notes](const QString &message) { *notes << message; };
    return config;
}

// Returns once every task posted to the main thread before it has run.
void drainPosted()
{
    bool reached = false;
    MainThread::post([&reached] { reached = true; });
    ASSERT_TRUE(TestSupport::waitUntil([&reached] { return reached; }));
}

// Asks the backend again and waits until it says it knows.
bool probe(LanguageModelHttp &model)
{
    bool answered = false;
    const Subscription heard = model.probed.subscribe([&answered] { answered = true; });
    model.refreshAvailability();
    return TestSupport::waitUntil([&answered] { return answered; });
}

// waitFor never returns when the awaited task throws, so the error is caught inside.
QCoro::Task<QString> failureOf(LanguageModelSession &session)
{
    try {
        co_await session.respond(QStringLiteral("<transkript>\nText\n</transkript>"), GenerationOptions{});
    } catch (const LanguageModelError &error) {
        co_return error.errorDescription();
    }
    co_return QStringLiteral("kein Fehler");
}

// An address of this machine that is not loopback: where a refused request would arrive.
std::optional<QHostAddress> ownOutsideAddress()
{
    for (const QHostAddress &address : QNetworkInterface::allAddresses())
        if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol)
            return address;
    return std::nullopt;
}

} // namespace

TEST(LanguageModelHttp, OnlyLoopbackEndpointsAreAccepted)
{
    struct Case {
        const char *text;
        // Empty: refused.
        const char *base;
    };
    const Case cases[] = {
        {"http://127.0.0.1:11434", "http://127.0.0.1:11434"},
        {"http://127.8.9.10:8080", "http://127.8.9.10:8080"},
        {"http://[::1]:11434", "http://[::1]:11434"},
        {"http://localhost:11434", "http://localhost:11434"},
        {"http://LocalHost:11434", "http://localhost:11434"},
        {"  http://127.0.0.1:8080/v1/ ", "http://127.0.0.1:8080"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
        {"http://192.168.1.20:11434", ""},
        {"http://10.0.0.1", ""},
        {"http://[2001:db8::1]:11434", ""},
        {"http://ollama.example.com:11434", ""},
        {"http://127.0.0.1.example.com:11434", ""},
        {"http://localhost.example.com:11434", ""},
        {"http://0.0.0.0:11434", ""},
        {"https://example.com/v1", ""},
        {"ftp://127.0.0.1:11434", ""},
        {"file:///run/ollama.sock", ""},
        {"127.0.0.1:11434", ""},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QUrl> base = LanguageModelHttp::loopbackEndpoint(QString::fromUtf8(c.text));
        EXPECT_EQ(base ? base->toString() : QString(), QString::fromUtf8(c.base));
    }
}

TEST(LanguageModelHttp, AnOutsideEndpointIsRefusedWithoutAConnection)
{
    const std::optional<QHostAddress> outside = ownOutsideAddress();
    if (!outside)
        GTEST_SKIP() << "this machine has no address outside loopback";
    ModelServer server{QHostAddress(QHostAddress::AnyIPv4)};
    ASSERT_TRUE(server.isListening());
    server.listModels({QStringLiteral("qwen2.5:3b")});
    server.answer(QStringLiteral("Text."));

    QStringList notes;
    const QString endpoint = QStringLiteral("http://%1:%2").arg(outside->toString()).arg(server.port());
    LanguageModelHttp model(configFor(endpoint, &notes, QStringLiteral("qwen2.5:3b")));
    ASSERT_TRUE(probe(model));
    EXPECT_EQ(model.availability(), Availability::unavailable);
    const std::unique_ptr<LanguageModelSession> session = model.makeSession(QStringLiteral("Anweisungen"));
    EXPECT_EQ(QCoro::waitFor(failureOf(*session)),
              QStringLiteral("Die Adresse des Modell-Servers liegt nicht auf diesem Rechner; es wird nichts gesendet."));
    // The pre-warm runs on the main thread and finds nothing to send to.
    session->prewarm();
    drainPosted();

    EXPECT_EQ(server.connections(), 0);
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes.first().startsWith(QStringLiteral("Modell-Server ") + endpoint + QStringLiteral(" abgelehnt")))
        << notes.first().toStdString();
}

TEST(LanguageModelHttp, ARedirectAwayFromLoopbackIsNotFollowed)
{
    const std::optional<QHostAddress> outside = ownOutsideAddress();
    if (!outside)
        GTEST_SKIP() << "this machine has no address outside loopback";
    ModelServer elsewhere{QHostAddress(QHostAddress::AnyIPv4)};
    elsewhere.listModels({QStringLiteral("qwen2.5:3b")});
    elsewhere.answer(QStringLiteral("Text."));
    const QByteArray target = QStringLiteral("http://%1:%2").arg(outside->toString()).arg(elsewhere.port()).toUtf8();
    ModelServer server;
    server.serve("GET", "/v1/models", {307, {}, {{"Location", target + "/v1/models"}}});
    server.serve("POST", "/v1/chat/completions", {307, {}, {{"Location", target + "/v1/chat/completions"}}});

    QStringList notes;
    LanguageModelHttp model(configFor(server.endpoint(), &notes, QStringLiteral("qwen2.5:3b")));
    ASSERT_TRUE(probe(model));
    EXPECT_EQ(model.availability(), Availability::unavailable);
    const std::unique_ptr<LanguageModelSession> session = model.makeSession(QStringLiteral("Anweisungen"));
    // The 307 itself is the answer: had the redirect been followed, the target's text would be.
    EXPECT_EQ(QCoro::waitFor(failureOf(*session)), QStringLiteral("Der Modell-Server meldete HTTP 307."));

    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_EQ(elsewhere.connections(), 0);
}

TEST(LanguageModelHttp, TheModelListDecidesTheAvailability)
{
    const QByteArray noList = "<html>Hallo</html>";
    struct Case {
        const char *name;
        ModelServer::Reply models;
        QString asked;
        Availability availability;
        QString modelName;
        // A slow answer is asked again with the longer limit before the server counts as absent.
        qsizetype requests = 1;
    };
    const auto models = [](const QStringList &ids) {
        QJsonArray data;
        for (const QString &id : ids)
            data.append(QJsonObject{{QStringLiteral("id"), id}});
        return ModelServer::Reply{200, QJsonDocument(QJsonObject{{QStringLiteral("data"), data}}).toJson()};
    };
    const QStringList two{QStringLiteral("qwen2.5:3b"), QStringLiteral("llama3.2:latest")};
    const Case cases[] = {
        {"the first listed model", models(two), QString(), Availability::available, QStringLiteral("qwen2.5:3b")},
        {"the model asked for", models(two), QStringLiteral("llama3.2:latest"), Availability::available,
         QStringLiteral("llama3.2:latest")},
        {"a model asked for without its tag", models(two), QStringLiteral("llama3.2"), Availability::available,
         QStringLiteral("llama3.2:latest")},
        {"a model asked for that is missing", models(two), QStringLiteral("mistral"), Availability::modelNotReady,
         QStringLiteral("mistral")},
        {"a server without models", models({}), QString(), Availability::modelNotReady, QString()},
        {"a server still loading", {503, R"({"error":{"message":"Loading model"}})"}, QString(),
         Availability::modelLoading, QString()},
        {"a server without the API", {404, "404 page not found"}, QString(), Availability::unavailable, QString()},
        {"an answer that is no list", {200, noList}, QString(), Availability::unavailable, QString()},
        {"a server that never answers", {200, {}, {}, true}, QString(), Availability::unavailable, QString(), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ModelServer server;
        server.serve("GET", "/v1/models", c.models);
        QStringList notes;
        LanguageModelHttp::Config config = configFor(server.endpoint(), &notes, c.asked);
        // Only a server that never answers meets the short bounds.
        if (c.models.stall) {
            config.probeTimeout = ModelServer::shortTimeout;
            config.probeRetryTimeout = ModelServer::shortTimeout;
        }
        LanguageModelHttp model(config);
        ASSERT_TRUE(probe(model));
        EXPECT_EQ(model.availability(), c.availability);
        EXPECT_EQ(model.modelName(), c.modelName);
        EXPECT_EQ(server.requests("/v1/models").size(), c.requests);
        EXPECT_EQ(notes.size(), 1) << notes.join(QLatin1Char('\n')).toStdString();
    }
}

TEST(LanguageModelHttp, NoServerIsLoggedOnceWithWhatToDo)
{
    QStringList notes;
    const QString endpoint = QStringLiteral("http://127.0.0.1:%1").arg(ModelServer::closedPort());
    LanguageModelHttp model(configFor(endpoint, &notes));
    EXPECT_EQ(model.availability(), Availability::unavailable);
    ASSERT_TRUE(probe(model));
    ASSERT_TRUE(probe(model));
    EXPECT_EQ(model.availability(), Availability::unavailable);
    EXPECT_EQ(notes, QStringList{QStringLiteral("Kein Modell-Server unter ") + endpoint
                                 + QStringLiteral(" erreichbar (Verbindung abgelehnt) – z. B. Ollama starten („ollama "
                                                  "serve“) oder mit QUILLMAR_MODEL_SERVER eine Adresse auf diesem "
                                                  "Rechner nennen; bis dahin wird regelbasiert bereinigt.")});
}

TEST(LanguageModelHttp, TheEnvironmentNamesServerAndModel)
{
    qputenv("QUILLMAR_MODEL_SERVER", " http://127.0.0.1:8080 ");
    qputenv("QUILLMAR_MODEL", "gemma2:2b");
    qputenv("QUILLMAR_MODEL_SERVER_USER", "root");
    const LanguageModelHttp::Config named = LanguageModelHttp::configFromEnvironment({});
    qputenv("QUILLMAR_MODEL_SERVER_USER", "kein-solches-konto");
    QStringList notes;
    const LanguageModelHttp::Config unknown =
        LanguageModelHttp::configFromEnvironment([&notes](const QString &message) { notes << message; });
    qunsetenv("QUILLMAR_MODEL_SERVER");
    qunsetenv("QUILLMAR_MODEL");
    qunsetenv("QUILLMAR_MODEL_SERVER_USER");
    const LanguageModelHttp::Config plain = LanguageModelHttp::configFromEnvironment({});
    EXPECT_EQ(named.endpoint, QStringLiteral("http://127.0.0.1:8080"));
    EXPECT_EQ(named.model, QStringLiteral("gemma2:2b"));
    EXPECT_EQ(named.serverAccount, uid_t(0));
    EXPECT_EQ(unknown.serverAccount, std::nullopt);
    EXPECT_EQ(notes, QStringList{QStringLiteral("QUILLMAR_MODEL_SERVER_USER nennt kein Konto dieses Rechners "
                                                "(„kein-solches-konto“); es gilt die übliche Regel, wessen Server "
                                                "Diktate bekommt.")});
    EXPECT_EQ(plain.endpoint, QStringLiteral("http://127.0.0.1:11434"));
    EXPECT_EQ(plain.model, QString());
    EXPECT_EQ(plain.serverAccount, std::nullopt);
}

TEST(LanguageModelHttp, ARequestCarriesInstructionsPromptAndOptions)
{
    ModelServer server;
    server.listModels({QStringLiteral("qwen2.5:3b")});
    server.answer(QStringLiteral("Der bereinigte Text."));
    QStringList notes;
    LanguageModelHttp model(configFor(server.endpoint(), &notes));
    ASSERT_TRUE(probe(model));
    ASSERT_EQ(model.availability(), Availability::available);

    const std::unique_ptr<LanguageModelSession> session = model.makeSession(QStringLiteral("Die Anweisungen."));
    GenerationOptions options;
    options.temperature = 0.2;
    EXPECT_EQ(QCoro::waitFor(session->respond(QStringLiteral("<transkript>\nText\n</transkript>"), options)),
              QStringLiteral("Der bereinigte Text."));

    const QList<ModelServer::Request> sent = server.requests("/v1/chat/completions");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().method, "POST");
    const QJsonObject body = sent.first().json();
    EXPECT_EQ(body.value(QStringLiteral("model")).toString(), QStringLiteral("qwen2.5:3b"));
    EXPECT_EQ(body.value(QStringLiteral("temperature")).toDouble(), 0.2);
    EXPECT_EQ(body.value(QStringLiteral("stream")), QJsonValue(false));
    EXPECT_FALSE(body.contains(QStringLiteral("max_tokens")));
    const QJsonArray messages = body.value(QStringLiteral("messages")).toArray();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].toObject(), (QJsonObject{{QStringLiteral("role"), QStringLiteral("system")},
                                                   {QStringLiteral("content"), QStringLiteral("Die Anweisungen.")}}));
    EXPECT_EQ(messages[1].toObject(),
              (QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                           {QStringLiteral("content"), QStringLiteral("<transkript>\nText\n</transkript>")}}));
}

TEST(LanguageModelHttp, FailedRequestsBecomeGermanErrors)
{
    for (const ModelServer::Failure &failure : ModelServer::failures()) {
        SCOPED_TRACE(failure.name);
        ModelServer server;
        server.listModels({QStringLiteral("qwen2.5:3b")});
        server.serve("POST", "/v1/chat/completions", failure.reply);
        QStringList notes;
        LanguageModelHttp::Config config = configFor(server.endpoint(), &notes);
        config.requestTimeout = failure.timeout;
        config.maximumBodyBytes = ModelServer::maximumBodyBytes;
        LanguageModelHttp model(config);
        ASSERT_TRUE(probe(model));
        const std::unique_ptr<LanguageModelSession> session = model.makeSession(QStringLiteral("Anweisungen"));
        EXPECT_EQ(QCoro::waitFor(failureOf(*session)), ModelServer::describe(failure, server.endpoint()));
    }
}

TEST(LanguageModelHttp, AServerGoneSinceTheProbeIsAnError)
{
    ModelServer server;
    server.listModels({QStringLiteral("qwen2.5:3b")});
    QStringList notes;
    LanguageModelHttp model(configFor(server.endpoint(), &notes));
    ASSERT_TRUE(probe(model));
    const QString endpoint = server.endpoint();
    server.close();
    const std::unique_ptr<LanguageModelSession> session = model.makeSession(QStringLiteral("Anweisungen"));
    EXPECT_EQ(QCoro::waitFor(failureOf(*session)),
              QStringLiteral("Der Modell-Server unter ") + endpoint + QStringLiteral(" ist nicht erreichbar: Verbindung abgelehnt."));
}

TEST(LanguageModelHttp, PrewarmAsksOllamaToLoadTheModel)
{
    ModelServer server;
    server.listModels({QStringLiteral("qwen2.5:3b")});
    server.serve("POST", "/api/generate", {200, R"({"done":true})"});
    QStringList notes;
    LanguageModelHttp model(configFor(server.endpoint(), &notes));
    ASSERT_TRUE(probe(model));
    model.makeSession(QStringLiteral("Anweisungen"))->prewarm();
    ASSERT_TRUE(TestSupport::waitUntil([&server] { return !server.requests("/api/generate").isEmpty(); }));
    const QJsonObject body = server.requests("/api/generate").first().json();
    EXPECT_EQ(body.value(QStringLiteral("model")).toString(), QStringLiteral("qwen2.5:3b"));
    EXPECT_EQ(body.value(QStringLiteral("prompt")).toString(), QString());
    EXPECT_FALSE(body.value(QStringLiteral("keep_alive")).toString().isEmpty());
    EXPECT_EQ(server.requests("/v1/chat/completions").size(), 0);
}

namespace {

// A server of another account (a login user, 1234, unless another is given): a child process that
// becomes that uid before it opens its TCP port on 127.0.0.1 (the socket's owner is who made it),
// or before it listens on its Unix socket (the peer credentials are who listened; the path is
// bound while still root, in the test's own folder). It accepts one connection and reports over a
// pipe how many bytes arrived on it before it closed. The tests run as root, which may become
// anyone.
class ForeignListener {
public:
    static constexpr uid_t foreignUid = 1234;

    explicit ForeignListener(const QString &unixPath = QString(), uid_t uid = foreignUid)
    {
        int ready[2];
        int report[2];
        if (pipe(ready) != 0 || pipe(report) != 0)
            return;
        const QByteArray path = QFile::encodeName(unixPath);
        m_child = fork();
        if (m_child == 0) {
            close(ready[0]);
            close(report[0]);
            serve(path, uid, ready[1], report[1]);
            _exit(0);
        }
        close(ready[1]);
        close(report[1]);
        m_report = report[0];
        quint16 port = 0;
        if (read(ready[0], &port, sizeof port) == sizeof port)
            m_port = port;
        close(ready[0]);
    }
    ~ForeignListener()
    {
        if (m_report >= 0)
            close(m_report);
        if (m_child > 0) {
            kill(m_child, SIGKILL);
            waitpid(m_child, nullptr, 0);
        }
    }
    ForeignListener(const ForeignListener &) = delete;
    ForeignListener &operator=(const ForeignListener &) = delete;

    bool isListening() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    // The bytes the connection carried, once it has closed; none when the child could not say.
    std::optional<qint64> bytesReceived()
    {
        qint64 count = -1;
        pollfd waiting{m_report, POLLIN, 0};
        if (poll(&waiting, 1, int(reportDeadline.count())) != 1 || read(m_report, &count, sizeof count) != sizeof count)
            return std::nullopt;
        return count;
    }

private:
    static constexpr std::chrono::milliseconds reportDeadline{5000};

    static void serve(const QByteArray &path, uid_t uid, int ready, int report)
    {
        const auto becomeForeign = [uid] { return setgid(uid) == 0 && setuid(uid) == 0; };
        int listener = -1;
        quint16 port = 1;
        if (path.isEmpty()) {
            if (!becomeForeign())
                return;
            listener = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof address;
            if (bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(listener, 4) != 0
                || getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
                return;
            port = ntohs(address.sin_port);
        } else {
            listener = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
            if (bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || !becomeForeign()
                || listen(listener, 4) != 0)
                return;
        }
        if (write(ready, &port, sizeof port) != sizeof port)
            return;
        // One connection per test: the probe's or the request's, whichever comes first.
        const int connection = accept(listener, nullptr, nullptr);
        qint64 count = 0;
        char buffer[4096];
        for (ssize_t n; (n = read(connection, buffer, sizeof buffer)) > 0;)
            count += n;
        if (write(report, &count, sizeof count) != sizeof count)
            return;
    }

    pid_t m_child = -1;
    int m_report = -1;
    quint16 m_port = 0;
};

} // namespace

TEST(LanguageModelHttp, AServerOfAnotherLoginUserOrOfNobodyGetsNoRequestUnlessNamed)
{
    if (getuid() != 0)
        GTEST_SKIP() << "only root may open a socket as another user";
    QTemporaryDir folder;
    const QString otherUser = QStringLiteral("Der Modell-Server unter %1 gehört einem anderen Benutzer (UID 1234); es "
                                             "wird nichts an ihn gesendet. Einen eigenen Server starten oder mit "
                                             "QUILLMAR_MODEL_SERVER eine andere Adresse nennen.");
    const QString anyService = QStringLiteral("Der Modell-Server unter %1 läuft unter einem Konto, das jedem Dienst "
                                              "gehören kann (UID 65534); es wird nichts an ihn gesendet. Ist es Ihr "
                                              "Server, nennen Sie sein Konto mit QUILLMAR_MODEL_SERVER_USER.");
    constexpr uid_t nobody = 65534;
    struct Case {
        const char *name;
        QString socketPath; // empty: a TCP port
        uid_t owner;
        std::optional<uid_t> named;
        QString refusal; // empty: the request is sent
    };
    const Case cases[] = {
        {"another user's loopback port", QString(), ForeignListener::foreignUid, std::nullopt, otherUser},
        {"another user's Unix socket", folder.filePath(QStringLiteral("fremd.sock")), ForeignListener::foreignUid,
         std::nullopt, otherUser},
        {"a port of nobody", QString(), nobody, std::nullopt, anyService},
        {"a Unix socket of nobody", folder.filePath(QStringLiteral("niemand.sock")), nobody, std::nullopt, anyService},
        {"a port of nobody, named by the user", QString(), nobody, nobody, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ForeignListener foreign(c.socketPath, c.owner);
        ASSERT_TRUE(foreign.isListening());
        const QString endpoint = c.socketPath.isEmpty() ? QStringLiteral("http://127.0.0.1:%1").arg(foreign.port())
                                                        : QStringLiteral("unix:") + c.socketPath;
        QStringList notes;
        LanguageModelHttp::Config config = configFor(endpoint, &notes, QStringLiteral("qwen2.5:3b"));
        config.serverAccount = c.named;
        // The listener never answers: only the request's arrival counts.
        config.probeTimeout = ModelServer::shortTimeout;
        config.probeRetryTimeout = ModelServer::shortTimeout;
        LanguageModelHttp model(config);
        ASSERT_TRUE(probe(model));

        EXPECT_EQ(model.availability(), Availability::unavailable);
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(model.refusal(), QString());
            EXPECT_GT(foreign.bytesReceived().value_or(0), 0) << "the request reached the named account's server";
            continue;
        }
        EXPECT_EQ(model.refusal(), c.refusal.arg(endpoint));
        EXPECT_EQ(notes, QStringList{c.refusal.arg(endpoint)});
        EXPECT_EQ(foreign.bytesReceived(), qint64(0)) << "the connection closed without a byte of request";
    }
}

TEST(LanguageModelHttp, ASessionRefusesAServerThatChangedHandsSinceTheProbe)
{
    if (getuid() != 0)
        GTEST_SKIP() << "only root may open a socket as another user";
    ModelServer own;
    own.listModels({QStringLiteral("qwen2.5:3b")});
    QStringList notes;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("modell.sock"));
    // Our own server first, behind the socket path the foreign one takes over afterwards.
    QLocalServer ownSocket;
    ASSERT_TRUE(ownSocket.listen(path));
    QObject::connect(&ownSocket, &QLocalServer::newConnection, &ownSocket, [&ownSocket] {
        QLocalSocket *socket = ownSocket.nextPendingConnection();
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
            socket->readAll();
            const QByteArray list = R"({"data":[{"id":"qwen2.5:3b"}]})";
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(list.size()) + "\r\n\r\n" + list);
            socket->disconnectFromServer();
        });
    });
    LanguageModelHttp model(configFor(QStringLiteral("unix:") + path, &notes));
    ASSERT_TRUE(probe(model));
    ASSERT_EQ(model.availability(), Availability::available);
    ownSocket.close();
    QFile::remove(path);

    ForeignListener foreign(path);
    ASSERT_TRUE(foreign.isListening());
    const std::unique_ptr<LanguageModelSession> session = model.makeSession(QStringLiteral("Anweisungen"));
    EXPECT_TRUE(QCoro::waitFor(failureOf(*session)).contains(QStringLiteral("gehört einem anderen Benutzer (UID 1234)")));
    EXPECT_EQ(foreign.bytesReceived(), qint64(0));
}
