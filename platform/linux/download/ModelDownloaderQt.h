#pragma once

#include "platform/core/NoteSink.h"
#include "platform/services/ModelDownloader.h"

#include <QNetworkAccessManager>
#include <QSslConfiguration>

#include <functional>
#include <memory>

class QNetworkReply;

// The model download on Qt Network. https only, also after a redirect; a partial file is
// continued with an HTTP Range request; the free space is checked before the first byte and again
// once the server has named the length; the SHA-1 is computed off the main thread.
class ModelDownloaderQt final : public ModelDownloader {
public:
    struct Settings {
        // Tests trust their own certificate here and nothing else.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Free bytes on the file system holding a folder; tests make a disk look full.
        std::function<qint64(const QString &folder)> freeBytes = availableBytes;
        // Left free beyond the file itself, so the download never fills the disk to the last byte.
        qint64 reserveBytes = 64LL << 20;
        NoteSink note;
    };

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
    void onHeaders();
    void onData();
    void onFinished();
    void verify();
    void fail(const QString &reason);
    void stopReply();
    void note(const QString &message) const;

    Settings m_settings;
    QNetworkAccessManager m_network;
    std::unique_ptr<Run> m_run;
    // Counts starts, so that a hash computed for an earlier run is dropped.
    quint64 m_generation = 0;
};
