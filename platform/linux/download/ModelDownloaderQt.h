#pragma once

#include "platform/core/NoteSink.h"
#include "platform/services/HttpClient.h"
#include "platform/services/ModelDownloader.h"

#include <QObject>
#include <QSslConfiguration>

#include <chrono>
#include <functional>
#include <memory>

// The model download over the program's own HTTP exchange (TLS through QSslSocket). https only,
// also after a redirect; a partial file is continued with an HTTP Range request; the answer
// streams into the partial file and is held to the size the request names: a stated length that
// differs is refused before the first byte, an answer without one is cut off just past it. The
// free space is checked before the first byte and again once the server has answered; a refusal
// for space removes the partial file, so the disk is left as it was. The SHA-1 is computed off the
// main thread.
class ModelDownloaderQt final : public ModelDownloader {
public:
    struct Settings {
        // Tests trust their own certificate here and nothing else.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Free bytes on the file system holding a folder; tests make a disk look full.
        std::function<qint64(const QString &folder)> freeBytes = availableBytes;
        // Left free beyond the file itself, so the download never fills the disk to the last byte.
        qint64 reserveBytes = 64LL << 20;
        // A server that sends nothing for this long has gone; what arrived is kept for the next
        // start. No total bound: a large model on a slow line takes long, and the user sees it
        // and can cancel.
        std::chrono::milliseconds stallTimeout{60'000};
        NoteSink note;
    };
    // An answer without a length is cut off this far past the expected size.
    static constexpr qint64 sizeMarginBytes = 64 * 1024;

    ModelDownloaderQt() : ModelDownloaderQt(Settings{}) {}
    explicit ModelDownloaderQt(Settings settings);
    ~ModelDownloaderQt() override;
    ModelDownloaderQt(const ModelDownloaderQt &) = delete;
    ModelDownloaderQt &operator=(const ModelDownloaderQt &) = delete;

    void start(const Request &request) override;
    void cancel() override;
    bool isRunning() const override;

    static qint64 availableBytes(const QString &folder);

    struct Run;

private:
    Problem headArrived(const HttpAnswer &head);
    Problem bodyArrived(QByteArrayView piece);
    void ended(const HttpResult &result);
    void verify();
    // Ends the run with the reason; `dropPart` removes what has arrived (it cannot become the model,
    // or the disk needs the room back).
    void fail(const QString &reason, bool dropPart = false);
    // Why not, when the disk cannot take `bytes` more with the reserve; removes the partial file.
    Problem refusalForSpace(qint64 bytes);
    void note(const QString &message) const;

    Settings m_settings;
    // Parent of the running exchange and of the hash's watcher.
    QObject m_context;
    std::unique_ptr<Run> m_run;
    // Counts starts, so that a hash computed for an earlier run is dropped.
    quint64 m_generation = 0;
};
