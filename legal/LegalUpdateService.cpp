#include "legal/LegalUpdateService.h"

#include "base/DiagnosticsLog.h"
#include "base/FileErrorText.h"
#include "base/LogCategory.h"
#include "legal/LawCheckSettings.h"
#include "legal/LegalCorpus.h"
#include "legal/LegalCorpusFile.h"
#include "legal/LegalCorpusFormat.h"
#include "legal/LegalCorpusStore.h"
#include "legal/LegalXMLParser.h"
#include "legal/ZipReader.h"
#include "platform/core/Clock.h"
#include "platform/services/HttpClient.h"

#include <QDateTime>
#include <QHash>
#include <QFile>
#include <QSaveFile>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

namespace {

const QString kCategory = LogCategory::gesetze;

// A failed request: the transport's own text (no connection, time-out, …).
class NetworkError : public QuillmarError {
public:
    explicit NetworkError(QString text) : m_text(std::move(text)) {}
    QString errorDescription() const override { return m_text; }

private:
    QString m_text;
};

// The check has passed its bound: it ends here, whichever request was next or under way.
class CheckOverdue : public QuillmarError {
public:
    QString errorDescription() const override { return QStringLiteral("Zeit der Prüfung abgelaufen."); }
};

class FileError : public QuillmarError {
public:
    explicit FileError(QString text) : m_text(std::move(text)) {}
    QString errorDescription() const override { return m_text; }

private:
    QString m_text;
};

QString describe(const std::exception &error)
{
    if (const auto *q = dynamic_cast<const QuillmarError *>(&error))
        return q->errorDescription();
    return QString::fromUtf8(error.what());
}

// Only addresses the portal can answer as HTTP are asked; anything else (no scheme or host, a
// local file) counts as no URL at all.
std::optional<QUrl> parseSource(const QString &source)
{
    const QUrl url(source, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    return url;
}

// The portal moves laws now and then; a redirect is followed as a browser would, never from
// https down to http.
constexpr int kMaximumRedirects = 10;

Problem redirectRefusal(const QUrl &from, const QUrl &target)
{
    const QString scheme = target.scheme().toLower();
    if (scheme == QLatin1String("https") || (scheme == QLatin1String("http") && from.scheme().toLower() == QLatin1String("http")))
        return Problem::none();
    return Problem::because(QStringLiteral("Umleitung an eine unsichere Adresse abgelehnt."));
}

// Removes the temporary corpus file when it is still there as write() leaves, on every path.
class TemporaryFileGuard {
public:
    explicit TemporaryFileGuard(QString path) : m_path(std::move(path)) {}
    ~TemporaryFileGuard() { QFile::remove(m_path); }
    TemporaryFileGuard(const TemporaryFileGuard &) = delete;
    TemporaryFileGuard &operator=(const TemporaryFileGuard &) = delete;

private:
    QString m_path;
};

std::optional<LegalCorpusFile> readCorpus(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    const auto json = LegalCorpus::inflate(bytes);
    if (!json)
        return std::nullopt;
    try {
        return LegalCorpusFile::decode(*json);
    } catch (const QuillmarError &) {
        return std::nullopt;
    }
}

struct Basis {
    std::optional<LegalCorpusFile> corpus;
    bool replacesBrokenCopy = false;
};

Basis readBasis()
{
    const LegalCorpus::Locations where = LegalCorpus::standardLocations();
    if (QFile::exists(where.updated)) {
        if (auto updated = readCorpus(where.updated))
            return {std::move(updated), false};
        return {readCorpus(where.builtIn), true};
    }
    return {readCorpus(where.builtIn), false};
}

} // namespace

QString LegalUpdateService::LegalUpdateError::errorDescription() const
{
    switch (m_kind) {
    case Kind::badSource:
        return QStringLiteral("Ungültige Quelle für ") + m_abbr + QStringLiteral(".");
    case Kind::empty:
        return m_abbr + QStringLiteral(" enthielt keine Paragraphen.");
    case Kind::compressionFailed:
        return QStringLiteral("Gesetzesbestand ließ sich nicht komprimieren.");
    }
    return {};
}

LegalUpdateService::LegalUpdateService(LawCheckSettings &settings, HttpClient &http)
    : LegalUpdateService(settings, http, Clock::system(), LegalCorpus::shared(), portalTimeouts)
{
}

LegalUpdateService::LegalUpdateService(LawCheckSettings &settings, HttpClient &http, Clock &clock, LegalCorpus &corpus,
                                       Timeouts timeouts)
    : m_settings(settings)
    , m_http(http)
    , m_clock(clock)
    , m_corpus(corpus)
    , m_timeouts(timeouts)
    , m_requests(std::make_unique<QObject>())
{
    if (auto manifest = LegalManifest::current())
        laws.set(manifest->laws);
}

LegalUpdateService::~LegalUpdateService()
{
    m_stopReading->store(true);
}

QString LegalUpdateService::userAgent()
{
    return QStringLiteral("Quillmar/") + QStringLiteral(QUILLMAR_VERSION);
}

void LegalUpdateService::checkIfDue()
{
    if (!m_settings.automaticLawUpdates()) {
        DiagnosticsLog::trace(kCategory, QStringLiteral("Selbsttätige Prüfung ist abgeschaltet."));
        return;
    }
    // A date in the future gives a negative age and so is not due either.
    if (const auto &last = m_settings.lastLawCheck(); last && last->secsTo(m_clock.now()) < checkInterval) {
        DiagnosticsLog::trace(kCategory, QStringLiteral("Prüfung noch nicht fällig."));
        return;
    }
    run(false);
}

void LegalUpdateService::checkNow()
{
    run(true);
}

void LegalUpdateService::stop()
{
    m_stopped = true;
    // A law being read ends at once too: the program's end waits for the pool's threads.
    m_stopReading->store(true);
    HttpClient::cancelAll(m_requests.get());
}

void LegalUpdateService::finish(Stage result)
{
    stage = std::move(result);
    m_running = false;
}

QCoro::Task<LegalUpdateService::Answer> LegalUpdateService::send(QByteArray verb, QUrl url,
                                                                 std::chrono::milliseconds timeout)
{
    if (m_stopped)
        throw NetworkError(QStringLiteral("Das Programm wird beendet."));
    const std::chrono::milliseconds left = checkTimeLeft();
    if (left <= std::chrono::milliseconds::zero())
        throw CheckOverdue();
    // The check's end bounds the request too; where it comes before the request's own bounds, a
    // time-out is the check's.
    const bool boundByCheck = left < m_timeouts.total;
    const bool checkEndsFirst = boundByCheck && left <= timeout;
    HttpRequest request;
    request.verb = verb;
    request.url = url;
    request.headers = {{"User-Agent", userAgent().toUtf8()}};
    // As long as the portal keeps sending, the download goes on.
    request.timeout = timeout;
    request.timeoutRestartsOnData = true;
    request.totalTimeout = boundByCheck ? left : m_timeouts.total;
    request.maximumBodyBytes = maximumDownloadBytes;
    request.maximumRedirects = kMaximumRedirects;
    request.redirectRefusal = [url](const QUrl &target) { return redirectRefusal(url, target); };
    QCoro::Task<HttpResult> exchange = m_http.run(std::move(request), m_requests.get());
    HttpResult result = co_await std::move(exchange);
    // The status is never looked at: only a failure on the way fails the request.
    if (const auto *failure = std::get_if<HttpFailure>(&result)) {
        const bool overdue = (checkEndsFirst && failure->kind == HttpFailure::Kind::timedOut)
            || checkTimeLeft() <= std::chrono::milliseconds::zero();
        if (overdue && !m_stopped)
            throw CheckOverdue();
        throw NetworkError(failure->reason);
    }
    HttpAnswer &answer = std::get<HttpAnswer>(result);
    // The raw text, kept verbatim and compared as it is.
    co_return Answer{std::move(answer.body), QString::fromUtf8(answer.header("Last-Modified").value_or(QByteArray()))};
}

QCoro::Task<QString> LegalUpdateService::lastModified(QString source)
{
    const auto url = parseSource(source);
    if (!url)
        co_return QString();
    const Answer answer = co_await send("HEAD", *url, m_timeouts.versionQuery);
    co_return answer.lastModified;
}

QCoro::Task<LegalUpdateService::Download> LegalUpdateService::download(LegalManifestEntry entry)
{
    const auto url = parseSource(entry.source);
    if (!url)
        throw LegalUpdateError(LegalUpdateError::Kind::badSource, entry.abbr);
    const Answer answer = co_await send("GET", *url, m_timeouts.download);
    const QString stored = answer.lastModified.isEmpty() ? entry.lastModified : answer.lastModified;

    // Unpacking and reading a large law takes a while: on a pool thread, so the program keeps
    // answering meanwhile.
    struct Parsed {
        LegalXMLParser::Result result;
        std::exception_ptr error;
    };
    QFuture<Parsed> reading = QtConcurrent::run([body = answer.body, ranges = entry.ranges(), stop = m_stopReading] {
        Parsed out;
        try {
            out.result = LegalXMLParser::parse(ZipReader::firstFile(body, QStringLiteral(".xml")), ranges, stop.get());
        } catch (...) {
            out.error = std::current_exception();
        }
        return out;
    });
    // Awaited as a named future: GCC 12 corrupts the heap when the awaited future is a temporary.
    co_await reading;
    Parsed parsed = reading.result();
    if (parsed.error)
        std::rethrow_exception(parsed.error);
    LegalXMLParser::Result result = std::move(parsed.result);
    if (result.sections.isEmpty())
        throw LegalUpdateError(LegalUpdateError::Kind::empty, entry.abbr);
    LegalLaw law;
    law.abbr = entry.abbr;
    law.name = result.name.isEmpty() ? entry.abbr : result.name;
    law.tier = entry.tier;
    law.slug = entry.slug;
    law.stand = result.stand;
    law.builddate = result.builddate;
    law.source = entry.source;
    law.sections = std::move(result.sections);
    co_return Download{std::move(law), stored};
}

QCoro::Task<> LegalUpdateService::run(bool userInitiated)
{
    if (m_running)
        co_return;
    m_running = true;
    // Started without anyone awaiting it: an escaping exception would vanish and leave the service
    // running for ever.
    try {
        co_await check(userInitiated);
    } catch (const std::exception &error) {
        DiagnosticsLog::note(kCategory, QStringLiteral("Prüfung abgebrochen: ") + describe(error));
        finish(Stage::failed(QStringLiteral("Prüfung abgebrochen: ") + describe(error)));
    }
}

QCoro::Task<> LegalUpdateService::check(bool userInitiated)
{
    const auto manifest = LegalManifest::current();
    if (!manifest) {
        finish(Stage::failed(QStringLiteral("Kein Gesetzesmanifest gefunden.")));
        co_return;
    }
    m_checkDeadlineMs = m_clock.monotonicMs() + m_timeouts.wholeCheck.count();
    const int n = int(manifest->laws.size());
    stage = Stage::checking(0, n);
    DiagnosticsLog::note(kCategory, QStringLiteral("Prüfe %1 Gesetze auf neue Fassungen…").arg(n));

    QHash<QString, QString> versions; // the portal's "Last-Modified" per law
    int asked = 0;
    int answered = 0;
    QString lastFailure;
    for (int i = 0; i < n; ++i) {
        const LegalManifestEntry &entry = manifest->laws[i];
        stage = Stage::checking(i, n);
        if (parseSource(entry.source))
            ++asked;
        QString value;
        try {
            value = co_await lastModified(entry.source);
        } catch (const CheckOverdue &) {
            // The pass is not whole: no check to record, and nothing is fetched on half the answers.
            DiagnosticsLog::note(kCategory, overdueText());
            finish(Stage::failed(overdueText()));
            co_return;
        } catch (const std::exception &error) {
            if (m_stopped) {
                finish(Stage::idle());
                co_return;
            }
            lastFailure = describe(error);
            DiagnosticsLog::note(kCategory, entry.abbr + QStringLiteral(": nicht erreichbar – ") + lastFailure);
            continue;
        }
        if (parseSource(entry.source))
            ++answered;
        if (!value.isEmpty())
            versions.insert(entry.abbr, value);
        if (!value.isEmpty() && value != entry.lastModified)
            DiagnosticsLog::note(kCategory, entry.abbr + QStringLiteral(": neue Fassung (") + value + QStringLiteral(")."));
    }

    // A pass in which the portal never answered is no check: recording it would hide an outage
    // for 30 days.
    if (asked > 0 && answered == 0) {
        // The cause of the last attempt, in the network's one table of German texts.
        const QString text = QStringLiteral("Das Gesetzesportal war nicht erreichbar: ") + lastFailure;
        DiagnosticsLog::note(kCategory, text);
        finish(Stage::failed(text));
        co_return;
    }
    m_settings.recordLawCheck(m_clock.now());

    // The corpus in force, read as the loader reads it: an unreadable updated copy gives way to the
    // built-in one, and so does its manifest, so that the laws that copy had renewed are fetched
    // again and the next update replaces it.
    QFuture<Basis> reading = QtConcurrent::run(readBasis);
    co_await reading;
    if (m_stopped) {
        finish(Stage::idle());
        co_return;
    }
    const Basis basis = reading.result();
    if (!basis.corpus) {
        finish(Stage::failed(QStringLiteral("Der vorhandene Gesetzesbestand ließ sich nicht lesen.")));
        co_return;
    }
    QList<LegalManifestEntry> entries = manifest->laws;
    if (basis.replacesBrokenCopy) {
        DiagnosticsLog::note(kCategory, QStringLiteral("Der nachgeladene Gesetzesbestand ist unlesbar – die eingebaute "
                                                       "Fassung wird erneuert und ersetzt ihn."));
        const QList<LegalManifestEntry> bundled = LegalManifest::bundled().value_or(LegalManifest()).laws;
        for (LegalManifestEntry &entry : entries) {
            const auto same = [&](const LegalManifestEntry &other) { return other.abbr == entry.abbr; };
            if (const auto it = std::find_if(bundled.begin(), bundled.end(), same); it != bundled.end()) {
                entry.builddate = it->builddate;
                entry.stand = it->stand;
                entry.lastModified = it->lastModified;
                entry.sectionCount = it->sectionCount;
            } else {
                entry.lastModified.clear();
            }
        }
    }
    QList<LegalManifestEntry> changed;
    for (const LegalManifestEntry &entry : std::as_const(entries)) {
        const QString value = versions.value(entry.abbr);
        if (!value.isEmpty() && value != entry.lastModified)
            changed << entry;
    }

    if (changed.isEmpty()) {
        DiagnosticsLog::note(kCategory, QStringLiteral("Alle Gesetzesstände aktuell."));
        finish(userInitiated ? Stage::upToDate() : Stage::idle());
        co_return;
    }
    const std::optional<LegalCorpusFile> &corpus = basis.corpus;

    QList<LegalLaw> corpusLaws = corpus->laws;
    QStringList renewed;
    const int m = int(changed.size());
    bool overdue = false;
    for (int j = 0; j < m && !overdue; ++j) {
        const LegalManifestEntry &entry = changed[j];
        stage = Stage::downloading(entry.abbr, j, m);
        Download result;
        try {
            result = co_await download(entry);
        } catch (const CheckOverdue &) {
            // The laws renewed so far are kept; the others keep their stamps and come next time.
            DiagnosticsLog::note(kCategory, overdueText());
            overdue = true;
            continue;
        } catch (const std::exception &error) {
            if (m_stopped) {
                finish(Stage::idle());
                co_return;
            }
            DiagnosticsLog::note(kCategory, entry.abbr + QStringLiteral(" fehlgeschlagen: ") + describe(error));
            continue;
        }
        const auto sameLaw = [&](const auto &item) { return item.abbr == entry.abbr; };
        if (auto it = std::find_if(corpusLaws.begin(), corpusLaws.end(), sameLaw); it != corpusLaws.end())
            *it = result.law;
        else
            corpusLaws << result.law;
        if (auto it = std::find_if(entries.begin(), entries.end(), sameLaw); it != entries.end()) {
            it->builddate = result.law.builddate;
            it->stand = result.law.stand;
            it->lastModified = result.lastModified;
            it->sectionCount = result.law.sections.size();
        }
        renewed << entry.abbr;
        DiagnosticsLog::note(kCategory, entry.abbr + QStringLiteral(" erneuert: %1 Paragraphen.").arg(result.law.sections.size()));
    }

    if (renewed.isEmpty()) {
        finish(Stage::failed(overdue ? overdueText() : QStringLiteral("Keine der neuen Fassungen ließ sich laden.")));
        co_return;
    }
    if (const std::optional<QString> failure = apply(LegalCorpusFile{corpus->generated, corpusLaws}, entries)) {
        finish(Stage::failed(*failure));
        co_return;
    }
    const QString list = renewed.join(QStringLiteral(", "));
    DiagnosticsLog::note(kCategory, QStringLiteral("Aktualisiert: ") + list);
    finish(overdue ? Stage::failed(overdueText() + QStringLiteral(" Erneuert: ") + list + QStringLiteral("."))
                   : Stage::updated(renewed));
}

std::chrono::milliseconds LegalUpdateService::checkTimeLeft() const
{
    return std::chrono::milliseconds(m_checkDeadlineMs - m_clock.monotonicMs());
}

QString LegalUpdateService::overdueText() const
{
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(m_timeouts.wholeCheck).count();
    return QStringLiteral("Die Prüfung dauerte länger als %1 Minuten und wurde abgebrochen.").arg(minutes);
}

std::optional<QString> LegalUpdateService::apply(const LegalCorpusFile &corpus, const QList<LegalManifestEntry> &entries)
{
    stage = Stage::applying();
    try {
        write(corpus, LegalManifest{QString(), entries});
    } catch (const std::exception &error) {
        // The copies already in the folder stay: they are a complete earlier update, or none.
        const QString text = QStringLiteral("Speichern fehlgeschlagen: ") + describe(error);
        DiagnosticsLog::note(kCategory, text);
        return text;
    }
    if (!reloadShows(corpus.laws)) {
        const QString text = QStringLiteral("Der neue Gesetzesbestand ließ sich nicht laden.");
        DiagnosticsLog::note(kCategory, text);
        return text;
    }
    laws = entries;
    return std::nullopt;
}

bool LegalUpdateService::reloadShows(const QList<LegalLaw> &written)
{
    m_corpus.reload();
    // The loader falls back to the built-in corpus on its own, so "loaded" alone proves nothing.
    return m_corpus.isLoaded() && m_corpus.laws() == written;
}

std::optional<QByteArray> LegalUpdateService::deflate(const QByteArray &json)
{
    return LegalCorpusFormat::deflate(json);
}

void LegalUpdateService::write(const LegalCorpusFile &corpus, LegalManifest manifest)
{
    LegalCorpusStore::prepareDirectory();
    const auto compressed = deflate(corpus.encode());
    if (!compressed)
        throw LegalUpdateError(LegalUpdateError::Kind::compressionFailed);

    const QString target = LegalCorpusStore::updatedCorpusPath();
    const QString temporary = target + QStringLiteral(".neu");
    const TemporaryFileGuard temporaryGuard(temporary);
    {
        QSaveFile file(temporary);
        if (!file.open(QIODevice::WriteOnly) || file.write(*compressed) != compressed->size() || !file.commit())
            throw FileError(FileErrorText::notWritten(temporary, file));
    }
    // Checked before it replaces anything: a copy that does not read back must not become the corpus.
    if (readCorpus(temporary) != corpus)
        throw FileError(QStringLiteral("Der geschriebene Gesetzesbestand ließ sich nicht wieder lesen."));

    // The manifest is written out before the corpus is replaced and only put in place after it, so
    // that a failure leaves both old copies, or at worst a new corpus with the old manifest (its
    // older "Last-Modified" values only make the next check fetch those laws again).
    manifest.generated = m_clock.now().toUTC().date().toString(Qt::ISODate);
    const QString manifestPath = LegalCorpusStore::updatedManifestPath();
    QSaveFile manifestFile(manifestPath);
    const QByteArray json = manifest.encode();
    if (!manifestFile.open(QIODevice::WriteOnly) || manifestFile.write(json) != json.size())
        throw FileError(FileErrorText::notWritten(manifestPath, manifestFile));

    // rename(2) replaces the old copy in one step; QFile::rename refuses an existing target.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0)
        throw FileError(QStringLiteral("Die Datei „LegalCorpus.deflate“ ließ sich nicht ersetzen (")
                        + QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral(")."));
    if (!manifestFile.commit())
        throw FileError(FileErrorText::notWritten(manifestPath, manifestFile));
}
