#include "platform/linux/download/ModelDownloaderQt.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLocale>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStorageInfo>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kMaximumRedirects = 5;
// A server that sends nothing for this long has gone; what arrived is kept for the next start.
constexpr int kStallTimeoutMs = 60'000;

QString sizeText(qint64 bytes)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const double mebibytes = double(bytes) / double(1 << 20);
    if (mebibytes >= 1024)
        return german.toString(mebibytes / 1024, 'f', 1) + QStringLiteral(" GB");
    return german.toString(qRound64(mebibytes)) + QStringLiteral(" MB");
}

QString writeErrorText(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("Der Datenträger ist voll.");
    case EDQUOT:
        return QStringLiteral("Ihr Speicherkontingent ist erschöpft.");
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("Der Ordner ist nicht beschreibbar.");
    default:
        return QStringLiteral("Schreibfehler (%1).").arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

// The partial file, appended to with plain writes so that a failing write says why (errno).
class PartFile {
public:
    PartFile() = default;
    ~PartFile() { close(); }
    PartFile(const PartFile &) = delete;
    PartFile &operator=(const PartFile &) = delete;

    // 0, or the errno of the failed open.
    int open(const QString &path, bool truncate)
    {
        close();
        const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND);
        m_fd = ::open(QFile::encodeName(path).constData(), flags, 0600);
        return m_fd < 0 ? errno : 0;
    }
    bool isOpen() const { return m_fd >= 0; }
    // 0, or the errno of the failed write.
    int write(const QByteArray &bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            done += n;
        }
        return 0;
    }
    // 0, or the errno of a failed close (a delayed write error shows here on some file systems).
    int close()
    {
        if (m_fd < 0)
            return 0;
        const int result = ::close(m_fd);
        m_fd = -1;
        return result < 0 ? errno : 0;
    }

private:
    int m_fd = -1;
};

QByteArray sha1Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!hash.addData(&file))
        return {};
    return hash.result().toHex();
}

// "bytes 100-199/500" → 100 and 500 (−1 when not given as a number).
bool parseContentRange(const QByteArray &value, qint64 *first, qint64 *total)
{
    const QByteArray v = value.trimmed();
    if (!v.startsWith("bytes "))
        return false;
    const QByteArray rest = v.mid(6);
    const qsizetype dash = rest.indexOf('-');
    const qsizetype slash = rest.indexOf('/');
    if (dash <= 0 || slash <= dash)
        return false;
    bool ok = false;
    *first = rest.left(dash).toLongLong(&ok);
    if (!ok)
        return false;
    const QByteArray length = rest.mid(slash + 1);
    *total = length == "*" ? -1 : length.toLongLong(&ok);
    return ok;
}

} // namespace

struct ModelDownloaderQt::Run {
    Request request;
    QString partPath;
    QString targetPath;
    QNetworkReply *reply = nullptr;
    PartFile file;
    // Bytes of the partial file when the request went out.
    qint64 resumedFrom = 0;
    qint64 received = 0;
    qint64 total = 0;
    bool headersChecked = false;
    // The server said the range starts at the end: the partial file is already whole.
    bool alreadyWhole = false;
    std::unique_ptr<QFutureWatcher<QByteArray>> hashing;
};

ModelDownloaderQt::ModelDownloaderQt(Settings settings) : m_settings(std::move(settings)) {}

ModelDownloaderQt::~ModelDownloaderQt()
{
    cancel();
}

qint64 ModelDownloaderQt::availableBytes(const QString &folder)
{
    const QStorageInfo storage(folder);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

bool ModelDownloaderQt::isRunning() const
{
    return m_run != nullptr;
}

void ModelDownloaderQt::note(const QString &message) const
{
    if (m_settings.note)
        m_settings.note(message);
}

void ModelDownloaderQt::start(const Request &request)
{
    cancel();
    m_run = std::make_unique<Run>();
    Run &run = *m_run;
    run.request = request;
    run.targetPath = QDir(request.folder).filePath(request.fileName);
    run.partPath = QDir(request.folder).filePath(partialFileName(request.fileName));
    const quint64 generation = m_generation;
    // Refusals are reported after start() has returned, like every other end of a download.
    const auto refuse = [this, generation](const QString &reason) {
        QTimer::singleShot(0, &m_network, [this, generation, reason] {
            if (generation == m_generation && m_run)
                fail(reason);
        });
    };

    if (request.url.scheme() != QStringLiteral("https")) {
        refuse(QStringLiteral("Der Download wird nur über eine verschlüsselte Verbindung (https) geladen."));
        return;
    }
    if (!QDir().mkpath(request.folder)) {
        refuse(QStringLiteral("Der Ordner %1 lässt sich nicht anlegen.").arg(request.folder));
        return;
    }
    const QFileInfo part(run.partPath);
    run.resumedFrom = part.exists() ? part.size() : 0;
    run.received = run.resumedFrom;
    const qint64 needed = std::max<qint64>(0, request.expectedBytes - run.resumedFrom) + m_settings.reserveBytes;
    const qint64 free = m_settings.freeBytes ? m_settings.freeBytes(request.folder) : -1;
    if (free >= 0 && free < needed) {
        refuse(QStringLiteral("Zu wenig freier Speicher: Das Modell braucht %1, frei sind %2.")
                   .arg(sizeText(needed), sizeText(free)));
        return;
    }

    QNetworkRequest http(request.url);
    http.setSslConfiguration(m_settings.tls);
    http.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    http.setMaximumRedirectsAllowed(kMaximumRedirects);
    http.setTransferTimeout(kStallTimeoutMs);
    // The bytes as stored: a range and the length then count the file itself, not a compressed form.
    http.setRawHeader("Accept-Encoding", "identity");
    if (run.resumedFrom > 0)
        http.setRawHeader("Range", "bytes=" + QByteArray::number(run.resumedFrom) + '-');
    note(QStringLiteral("Modell-Download: %1 ab Byte %2.").arg(request.url.toString()).arg(run.resumedFrom));
    run.reply = m_network.get(http);
    QNetworkReply *reply = run.reply;
    QObject::connect(reply, &QNetworkReply::redirected, &m_network, [this, reply](const QUrl &target) {
        if (!m_run || m_run->reply != reply)
            return;
        if (target.scheme() != QStringLiteral("https")) {
            fail(QStringLiteral("Der Server leitet auf eine unverschlüsselte Adresse (%1) um; der Download wurde abgelehnt.")
                     .arg(target.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
            return;
        }
        emit reply->redirectAllowed();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &m_network, [this, reply] {
        if (m_run && m_run->reply == reply)
            onData();
    });
    QObject::connect(reply, &QNetworkReply::finished, &m_network, [this, reply] {
        if (m_run && m_run->reply == reply)
            onFinished();
    });
}

void ModelDownloaderQt::onHeaders()
{
    Run &run = *m_run;
    if (run.headersChecked)
        return;
    const int status = run.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A redirect's own answer carries nothing of the file; the next answer does.
    if (status >= 300 && status < 400)
        return;
    run.headersChecked = true;
    const qint64 length = run.reply->header(QNetworkRequest::ContentLengthHeader).isValid()
                              ? run.reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()
                              : -1;
    bool truncate = false;
    if (status == 206) {
        qint64 first = 0;
        qint64 total = -1;
        if (!parseContentRange(run.reply->rawHeader("Content-Range"), &first, &total) || first != run.resumedFrom) {
            // A partial answer from elsewhere in the file cannot be appended; the next try starts over.
            QFile::remove(run.partPath);
            fail(QStringLiteral("Der Server setzt den Download an der falschen Stelle fort; bitte erneut versuchen."));
            return;
        }
        run.total = total > 0 ? total : (length >= 0 ? run.resumedFrom + length : 0);
    } else if (status == 200) {
        // The server ignored the range: the file comes from the start again.
        truncate = true;
        run.received = 0;
        run.resumedFrom = 0;
        run.total = std::max<qint64>(length, 0);
    } else if (status == 416 && run.resumedFrom > 0) {
        run.alreadyWhole = true;
        run.total = run.resumedFrom;
        return;
    } else {
        fail(QStringLiteral("Der Server antwortet mit HTTP %1.").arg(status));
        return;
    }
    if (run.total > 0) {
        const qint64 needed = run.total - run.received + m_settings.reserveBytes;
        const qint64 free = m_settings.freeBytes ? m_settings.freeBytes(run.request.folder) : -1;
        if (free >= 0 && free < needed) {
            fail(QStringLiteral("Zu wenig freier Speicher: Das Modell braucht %1, frei sind %2.")
                     .arg(sizeText(needed), sizeText(free)));
            return;
        }
    }
    if (const int error = run.file.open(run.partPath, truncate)) {
        fail(QStringLiteral("Die Modelldatei lässt sich nicht anlegen: %1").arg(writeErrorText(error)));
        return;
    }
    progressed.fire(Progress{run.received, run.total});
}

void ModelDownloaderQt::onData()
{
    onHeaders();
    if (!m_run)
        return;
    Run &run = *m_run;
    const QByteArray bytes = run.reply->readAll();
    if (run.alreadyWhole || !run.headersChecked)
        return;
    if (bytes.isEmpty())
        return;
    if (const int error = run.file.write(bytes)) {
        fail(QStringLiteral("Das Modell lässt sich nicht speichern: %1").arg(writeErrorText(error)));
        return;
    }
    run.received += bytes.size();
    if (run.total > 0 && run.received > run.total) {
        fail(QStringLiteral("Der Server schickt mehr Daten als angekündigt; der Download wurde abgebrochen."));
        return;
    }
    progressed.fire(Progress{run.received, run.total});
}

void ModelDownloaderQt::onFinished()
{
    Run &run = *m_run;
    if (run.reply->error() != QNetworkReply::NoError && !(run.alreadyWhole && run.headersChecked)) {
        const int status = run.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status == 416 && run.resumedFrom > 0) {
            run.alreadyWhole = true;
        } else if (status >= 400) {
            fail(QStringLiteral("Der Server antwortet mit HTTP %1.").arg(status));
            return;
        } else {
            fail(QStringLiteral("Der Download ist unterbrochen: %1 Ein neuer Versuch setzt an dieser Stelle fort.")
                     .arg(run.reply->errorString() + QLatin1Char('.')));
            return;
        }
    }
    onData();
    if (!m_run)
        return;
    if (run.total > 0 && run.received != run.total) {
        fail(QStringLiteral("Der Download ist unvollständig (%1 von %2); ein neuer Versuch setzt fort.")
                 .arg(sizeText(run.received), sizeText(run.total)));
        return;
    }
    if (const int error = run.file.close()) {
        fail(QStringLiteral("Das Modell lässt sich nicht speichern: %1").arg(writeErrorText(error)));
        return;
    }
    stopReply();
    verify();
}

void ModelDownloaderQt::verify()
{
    Run &run = *m_run;
    const quint64 generation = m_generation;
    run.hashing = std::make_unique<QFutureWatcher<QByteArray>>();
    QFutureWatcher<QByteArray> *watcher = run.hashing.get();
    QObject::connect(watcher, &QFutureWatcher<QByteArray>::finished, &m_network, [this, generation, watcher] {
        if (generation != m_generation || !m_run)
            return;
        Run &done = *m_run;
        const QByteArray sum = watcher->result();
        // Not deleted inside its own signal.
        done.hashing.release();
        watcher->deleteLater();
        if (sum != done.request.sha1.toLower()) {
            QFile::remove(done.partPath);
            note(QStringLiteral("Modell-Download: SHA-1 %1 statt %2.")
                     .arg(QString::fromLatin1(sum), QString::fromLatin1(done.request.sha1)));
            fail(QStringLiteral("Die heruntergeladene Datei ist nicht das erwartete Modell (Prüfsumme falsch); sie "
                                "wurde verworfen."));
            return;
        }
        // rename() replaces atomically: the model search sees the old file or the whole new one.
        if (std::rename(QFile::encodeName(done.partPath).constData(), QFile::encodeName(done.targetPath).constData()) != 0) {
            fail(QStringLiteral("Das Modell lässt sich nicht an seinen Platz legen: %1").arg(writeErrorText(errno)));
            return;
        }
        note(QStringLiteral("Modell-Download: %1 installiert.").arg(done.targetPath));
        m_run.reset();
        finished.fire(Problem::none());
    });
    watcher->setFuture(QtConcurrent::run(sha1Of, run.partPath));
}

void ModelDownloaderQt::stopReply()
{
    if (!m_run || !m_run->reply)
        return;
    QNetworkReply *reply = m_run->reply;
    m_run->reply = nullptr;
    // No handler of ours may run inside abort(), which emits finished at once.
    reply->disconnect(&m_network);
    reply->abort();
    reply->deleteLater();
}

void ModelDownloaderQt::fail(const QString &reason)
{
    stopReply();
    m_run.reset();
    note(QStringLiteral("Modell-Download fehlgeschlagen: ") + reason);
    finished.fire(Problem::because(reason));
}

void ModelDownloaderQt::cancel()
{
    ++m_generation;
    if (!m_run)
        return;
    stopReply();
    // A hash still running ends on its own and its result is dropped; the whole partial file then
    // stays, and the next start finds it complete (the server answers 416) and checks it again.
    m_run.reset();
    note(QStringLiteral("Modell-Download abgebrochen; das Angekommene bleibt für einen neuen Versuch."));
}
