#pragma once

#include "platform/core/Problem.h"
#include "platform/core/Published.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

// Fetches one large file (a speech model) over https into a folder. What has arrived is kept
// under a temporary name beside the target and continued by the next start; the whole file is
// checked against its SHA-1 and only then renamed into place. Never more than the file's size
// reaches the disk. Main thread only.
class ModelDownloader {
public:
    struct Request {
        QUrl url;
        QString folder;
        QString fileName;
        // Lower-case hex.
        QByteArray sha1;
        // The file's exact size, as pinned beside its SHA-1: a server that names another length is
        // refused before the first byte, and one that names none is cut off past it.
        qint64 expectedBytes = 0;
    };
    struct Progress {
        qint64 received = 0;
        // 0 while the length is unknown.
        qint64 total = 0;
    };

    virtual ~ModelDownloader() = default;

    // One download at a time: a running one is cancelled first.
    virtual void start(const Request &request) = 0;
    // Stops the running download and keeps what has arrived for the next start. No `finished`.
    virtual void cancel() = 0;
    virtual bool isRunning() const = 0;

    Event<Progress> progressed;
    // The end of a download: no problem when the file is in place, else the German reason.
    Event<Problem> finished;
};

// The temporary name of a download in progress ("ggml-base.bin.part"): not a model name, so the
// model search never takes a partial file.
inline QString partialFileName(const QString &fileName)
{
    return fileName + QStringLiteral(".part");
}
