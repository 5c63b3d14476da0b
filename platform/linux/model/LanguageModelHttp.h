#pragma once

#include "platform/core/NoteSink.h"
#include "platform/services/LanguageModel.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <sys/types.h>

// A model server on this machine speaking the OpenAI-compatible chat API (Ollama, llama.cpp's
// llama-server): GET /v1/models to find the model, POST /v1/chat/completions for an answer.
// Only loopback addresses and Unix sockets are ever asked, so no dictation leaves the machine, and
// only a server of this user, of root or of a system account: loopback is shared by every account.
class LanguageModelHttp final : public LanguageModel {
public:
    struct Config {
        // As the user wrote it; checked before anything is sent.
        QString endpoint = defaultEndpoint();
        // Empty: the first model the server lists.
        QString model;
        // The probe runs before a dictation, so it must not hold one up; one slow answer (a busy
        // machine) is asked again with the longer limit before the server counts as absent.
        std::chrono::milliseconds probeTimeout{300};
        std::chrono::milliseconds probeRetryTimeout{2000};
        std::chrono::milliseconds requestTimeout{30000};
        // An answer to one dictation is a few kilobytes; more is not a model's answer.
        qint64 maximumBodyBytes = 4 * 1024 * 1024;
        // The account the user names as the server's: it may serve though it is "nobody" or
        // above the login range (a sandboxed service).
        std::optional<uid_t> serverAccount;
        NoteSink note;
    };

    // Ollama's own port.
    static QString defaultEndpoint() { return QStringLiteral("http://127.0.0.1:11434"); }
    // QUILLMAR_MODEL_SERVER, QUILLMAR_MODEL and QUILLMAR_MODEL_SERVER_USER (a user name or id)
    // when set, else the defaults; a user name that is no account here is noted.
    static Config configFromEnvironment(NoteSink note);
    // The server's base address when the text names an http server on 127.0.0.0/8, ::1 or
    // localhost; none for anything else.
    static std::optional<QUrl> loopbackEndpoint(const QString &text);
    // The socket's path when the text is "unix:" and an absolute path; none for anything else.
    static std::optional<QString> unixSocketPath(const QString &text);

    // Nothing is asked until refreshAvailability(); a refused endpoint is noted here, once.
    explicit LanguageModelHttp(Config config);
    ~LanguageModelHttp() override;

    Availability availability() const override;
    QString modelName() const override;
    QString refusal() const override;
    bool isProbing() const override;
    void refreshAvailability() override;
    std::unique_ptr<LanguageModelSession> makeSession(const QString &instructions) override;

    struct Connection;

private:
    std::shared_ptr<Connection> m_connection;
};
