#include "platform/linux/download/ModelDownloaderQt.h"

#include "platform/linux/http/HttpExchange.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLocale>
#include <QStorageInfo>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <optional>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kMaximumRedirects = 5;

QString sizeText(qint64 bytes)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const double mebibytes = double(bytes) / double(1 << 20);
    if (mebibytes >= 1024)
        return german.toString(mebibytes / 1024, 'f', 1) + QStringLiteral(" GiB");
    return german.toString(qRound64(mebibytes)) + QStringLiteral(" MiB");
}

QString byteCount(qint64 bytes)
{
    return QLocale(QLocale::German, QLocale::Germany).toString(bytes) + QStringLiteral(" Byte");
}

bool isSpaceError(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

const QString kPartRemoved = QStringLiteral(" Der angefangene Download wurde gelöscht, damit der Platz wieder frei ist.");
const QString kMoreThanTheModel =
    QStringLiteral("Der Server schickt mehr Daten, als das Modell groß ist; der Download wurde verworfen.");

std::optional<qint64> contentLength(const HttpAnswer &head)
{
    const std::optional<QByteArray> value = head.header("Content-Length");
    bool ok = false;
    const qint64 length = value ? value->trimmed().toLongLong(&ok) : -1;
    return ok && length >= 0 ? std::optional(length) : std::nullopt;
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
    int write(QByteArrayView bytes)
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
    HttpCall::Handle call;
    PartFile file;
    // Bytes of the partial file when the request went out.
    qint64 resumedFrom = 0;
    // Bytes of the file on the disk, counted from its start.
    qint64 received = 0;
    bool headChecked = false;
    // The server said the range starts at the end: the partial file is already whole.
    bool alreadyWhole = false;
    // What arrived cannot become the model: a refusal removes it.
    bool dropPart = false;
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

Problem ModelDownloaderQt::refusalForSpace(qint64 bytes)
{
    const Run &run = *m_run;
    const qint64 needed = std::max<qint64>(0, bytes) + m_settings.reserveBytes;
    const qint64 free = m_settings.freeBytes ? m_settings.freeBytes(run.request.folder) : -1;
    if (free < 0 || free >= needed)
        return Problem::none();
    const bool removed = QFile::remove(run.partPath);
    return Problem::because(QStringLiteral("Zu wenig freier Speicher: Das Modell braucht %1, frei sind %2.")
                                .arg(sizeText(needed), sizeText(free))
                            + (removed ? kPartRemoved : QString()));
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
        QTimer::singleShot(0, &m_context, [this, generation, reason] {
            if (generation == m_generation && m_run)
                fail(reason);
        });
    };

    if (request.url.scheme() != QStringLiteral("https")) {
        refuse(QStringLiteral("Der Download wird nur über eine verschlüsselte Verbindung (https) geladen."));
        return;
    }
    if (request.expectedBytes <= 0) {
        refuse(QStringLiteral("Die Größe des Modells ist nicht bekannt; es wird nicht geladen."));
        return;
    }
    if (!QDir().mkpath(request.folder)) {
        refuse(QStringLiteral("Der Ordner %1 lässt sich nicht anlegen.").arg(request.folder));
        return;
    }
    const QFileInfo part(run.partPath);
    run.resumedFrom = part.exists() ? part.size() : 0;
    if (run.resumedFrom > request.expectedBytes) {
        // Larger than the model: it cannot become the model.
        QFile::remove(run.partPath);
        run.resumedFrom = 0;
    }
    run.received = run.resumedFrom;
    if (const Problem space = refusalForSpace(request.expectedBytes - run.resumedFrom)) {
        refuse(space.reason());
        return;
    }

    HttpRequest http;
    http.url = request.url;
    http.headers = {{"User-Agent", QByteArrayLiteral("Quillmar/") + QUILLMAR_VERSION},
                    // The bytes as stored: a range and the length then count the file itself.
                    {"Accept-Encoding", "identity"}};
    if (run.resumedFrom > 0)
        http.headers.append({"Range", "bytes=" + QByteArray::number(run.resumedFrom) + '-'});
    http.timeout = m_settings.stallTimeout;
    http.timeoutRestartsOnData = true;
    // A whole file from its start at most; the sink holds the file itself to its size.
    http.maximumBodyBytes = request.expectedBytes + sizeMarginBytes;
    http.maximumRedirects = kMaximumRedirects;
    http.redirectRefusal = [](const QUrl &target) {
        if (target.scheme() == QStringLiteral("https"))
            return Problem::none();
        return Problem::because(
            QStringLiteral("Der Server leitet auf eine unverschlüsselte Adresse (%1) um; der Download wurde abgelehnt.")
                .arg(target.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
    };
    http.headRefusal = [this](const HttpAnswer &head) { return headArrived(head); };
    http.bodySink = [this](QByteArrayView piece) { return bodyArrived(piece); };
    note(QStringLiteral("Modell-Download: %1 ab Byte %2.").arg(request.url.toString()).arg(run.resumedFrom));
    run.call.reset(new HttpExchange(std::move(http), &m_context, m_settings.tls));
    HttpCall *call = run.call.get();
    QObject::connect(call, &HttpCall::finished, &m_context, [this, call](const HttpResult &result) {
        if (m_run && m_run->call.get() == call)
            ended(result);
    });
}

Problem ModelDownloaderQt::headArrived(const HttpAnswer &head)
{
    Run &run = *m_run;
    const qint64 expected = run.request.expectedBytes;
    const std::optional<qint64> length = contentLength(head);
    const auto wrongLength = [&](qint64 named) {
        return Problem::because(QStringLiteral("Der Server nennt für das Modell %1 statt der erwarteten %2; der "
                                               "Download wurde abgelehnt.")
                                    .arg(byteCount(named), byteCount(expected)));
    };
    bool truncate = false;
    if (head.status == 206) {
        qint64 first = 0;
        qint64 total = -1;
        if (!parseContentRange(head.header("Content-Range").value_or(QByteArray()), &first, &total)
            || first != run.resumedFrom) {
            // A partial answer from elsewhere in the file cannot be appended; the next try starts over.
            run.dropPart = true;
            return Problem::because(
                QStringLiteral("Der Server setzt den Download an der falschen Stelle fort; bitte erneut versuchen."));
        }
        // Another length is another file: the part of this one cannot be continued with it.
        if (total >= 0 && total != expected) {
            run.dropPart = true;
            return wrongLength(total);
        }
        if (length && run.resumedFrom + *length != expected) {
            run.dropPart = true;
            return wrongLength(run.resumedFrom + *length);
        }
    } else if (head.status == 200) {
        // The server ignored the range: the file comes from the start again.
        if (length && *length != expected)
            return wrongLength(*length);
        truncate = true;
        run.received = 0;
        run.resumedFrom = 0;
    } else if (head.status == 416 && run.resumedFrom > 0) {
        run.alreadyWhole = true;
        return Problem::none();
    } else {
        return Problem::because(HttpAnswer::statusReason(head.status));
    }
    if (const Problem space = refusalForSpace(expected - run.received))
        return space;
    if (const int error = run.file.open(run.partPath, truncate))
        return Problem::because(QStringLiteral("Die Modelldatei lässt sich nicht anlegen: %1").arg(writeErrorText(error)));
    run.headChecked = true;
    progressed.fire(Progress{run.received, expected});
    return Problem::none();
}

Problem ModelDownloaderQt::bodyArrived(QByteArrayView piece)
{
    Run &run = *m_run;
    // A refusal's own text (416) is no part of the file.
    if (run.alreadyWhole || !run.headChecked)
        return Problem::none();
    const qint64 expected = run.request.expectedBytes;
    if (piece.size() > expected + sizeMarginBytes - run.received) {
        run.dropPart = true;
        return Problem::because(kMoreThanTheModel);
    }
    if (const int error = run.file.write(piece)) {
        run.dropPart = isSpaceError(error);
        return Problem::because(QStringLiteral("Das Modell lässt sich nicht speichern: %1").arg(writeErrorText(error))
                                + (run.dropPart ? kPartRemoved : QString()));
    }
    run.received += piece.size();
    // Last: a listener may cancel the download from here.
    progressed.fire(Progress{run.received, expected});
    return Problem::none();
}

void ModelDownloaderQt::ended(const HttpResult &result)
{
    Run &run = *m_run;
    if (const auto *failure = std::get_if<HttpFailure>(&result)) {
        if (failure->kind == HttpFailure::Kind::refused) {
            fail(failure->reason, run.dropPart);
            return;
        }
        if (failure->kind == HttpFailure::Kind::tooLarge) {
            fail(kMoreThanTheModel, true);
            return;
        }
        run.file.close();
        const QFileInfo part(run.partPath);
        // "Continues" only where something is kept to continue from.
        if (part.exists() && part.size() > 0)
            fail(QStringLiteral("Der Download ist unterbrochen: %1 Ein neuer Versuch setzt an dieser Stelle fort.")
                     .arg(failure->reason));
        else
            fail(QStringLiteral("Der Download konnte nicht beginnen: %1").arg(failure->reason));
        return;
    }
    if (!run.alreadyWhole) {
        const qint64 expected = run.request.expectedBytes;
        if (run.received > expected) {
            fail(kMoreThanTheModel, true);
            return;
        }
        if (run.received < expected) {
            fail(QStringLiteral("Der Download ist unvollständig (%1 von %2); ein neuer Versuch setzt fort.")
                     .arg(sizeText(run.received), sizeText(expected)));
            return;
        }
        if (const int error = run.file.close()) {
            fail(QStringLiteral("Das Modell lässt sich nicht speichern: %1").arg(writeErrorText(error)),
                 isSpaceError(error));
            return;
        }
    }
    run.call.reset();
    verify();
}

void ModelDownloaderQt::verify()
{
    Run &run = *m_run;
    const quint64 generation = m_generation;
    run.hashing = std::make_unique<QFutureWatcher<QByteArray>>();
    QFutureWatcher<QByteArray> *watcher = run.hashing.get();
    QObject::connect(watcher, &QFutureWatcher<QByteArray>::finished, &m_context, [this, generation, watcher] {
        if (generation != m_generation || !m_run)
            return;
        Run &done = *m_run;
        const QByteArray sum = watcher->result();
        // Not deleted inside its own signal.
        done.hashing.release();
        watcher->deleteLater();
        if (sum != done.request.sha1.toLower()) {
            note(QStringLiteral("Modell-Download: SHA-1 %1 statt %2.")
                     .arg(QString::fromLatin1(sum), QString::fromLatin1(done.request.sha1)));
            fail(QStringLiteral("Die heruntergeladene Datei ist nicht das erwartete Modell (Prüfsumme falsch); sie "
                                "wurde verworfen."),
                 true);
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

void ModelDownloaderQt::fail(const QString &reason, bool dropPart)
{
    m_run->call.reset();
    m_run->file.close();
    if (dropPart)
        QFile::remove(m_run->partPath);
    m_run.reset();
    note(QStringLiteral("Modell-Download fehlgeschlagen: ") + reason);
    finished.fire(Problem::because(reason));
}

void ModelDownloaderQt::cancel()
{
    ++m_generation;
    if (!m_run)
        return;
    // A hash still running ends on its own and its result is dropped; the whole partial file then
    // stays, and the next start finds it complete (the server answers 416) and checks it again.
    m_run.reset();
    note(QStringLiteral("Modell-Download abgebrochen; das Angekommene bleibt für einen neuen Versuch."));
}
