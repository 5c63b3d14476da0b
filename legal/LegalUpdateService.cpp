#include "legal/LegalUpdateService.h"

#include "app/AppSettings.h"
#include "app/DiagnosticsLog.h"
#include "legal/LegalCorpus.h"
#include "legal/LegalCorpusFile.h"
#include "legal/LegalCorpusFormat.h"
#include "legal/LegalCorpusStore.h"
#include "legal/LegalXMLParser.h"
#include "legal/ZipReader.h"

#include <QDateTime>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>

#include <QCoro/QCoroNetworkReply>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const QString kCategory = QStringLiteral("gesetze");

// A failed request: the transport's own text (no connection, time-out, …).
class NetworkError : public QuillmarError {
public:
    explicit NetworkError(QString text) : m_text(std::move(text)) {}
    QString errorDescription() const override { return m_text; }

private:
    QString m_text;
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

// The platform's URL parser: an address without scheme or host cannot be requested.
std::optional<QUrl> parseSource(const QString &source)
{
    const QUrl url(source, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return url;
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

LegalUpdateService::LegalUpdateService(AppSettings &settings, Timeouts timeouts)
    : m_settings(settings), m_timeouts(timeouts), m_network(std::make_unique<QNetworkAccessManager>())
{
    if (auto manifest = LegalManifest::current())
        laws.set(manifest->laws);
}

LegalUpdateService::~LegalUpdateService() = default;

QString LegalUpdateService::userAgent()
{
    return QStringLiteral("Quillmar/") + QStringLiteral(QUILLMAR_VERSION);
}

void LegalUpdateService::checkIfDue()
{
    if (!m_settings.updateLawsAutomatically()) {
        DiagnosticsLog::trace(kCategory, QStringLiteral("Selbsttätige Prüfung ist abgeschaltet."));
        return;
    }
    if (const auto &last = m_settings.lawsLastChecked(); last
        && last->secsTo(QDateTime::currentDateTime()) < checkInterval) {
        DiagnosticsLog::trace(kCategory, QStringLiteral("Prüfung noch nicht fällig."));
        return;
    }
    run(false);
}

void LegalUpdateService::checkNow()
{
    run(true);
}

void LegalUpdateService::finish(Stage result)
{
    stage = std::move(result);
    m_running = false;
}

QCoro::Task<QNetworkReply *> LegalUpdateService::send(QByteArray verb, QUrl url, std::chrono::milliseconds timeout)
{
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", userAgent().toUtf8());
    request.setTransferTimeout(int(timeout.count()));
    QNetworkReply *reply = verb == "HEAD" ? m_network->head(request) : m_network->get(request);
    co_await qCoro(reply).waitForFinished();
    // Only a failed transport counts: an answer with any HTTP status is an answer.
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        const QString text = reply->errorString();
        reply->deleteLater();
        throw NetworkError(text);
    }
    co_return reply;
}

QCoro::Task<QString> LegalUpdateService::lastModified(QString source)
{
    const auto url = parseSource(source);
    if (!url)
        co_return QString();
    QNetworkReply *reply = co_await send("HEAD", *url, m_timeouts.versionQuery);
    const QString value = QString::fromUtf8(reply->rawHeader("Last-Modified"));
    reply->deleteLater();
    co_return value;
}

QCoro::Task<LegalUpdateService::Download> LegalUpdateService::download(LegalManifestEntry entry)
{
    const auto url = parseSource(entry.source);
    if (!url)
        throw LegalUpdateError(LegalUpdateError::Kind::badSource, entry.abbr);
    QNetworkReply *reply = co_await send("GET", *url, m_timeouts.download);
    const QByteArray body = reply->readAll();
    const QByteArray header = reply->rawHeader("Last-Modified");
    reply->deleteLater();
    const QString stored = header.isEmpty() ? entry.lastModified : QString::fromUtf8(header);

    const QByteArray xml = ZipReader::firstFile(body, QStringLiteral(".xml"));
    LegalXMLParser::Result result = LegalXMLParser::parse(xml, entry.ranges());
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

    const auto manifest = LegalManifest::current();
    if (!manifest) {
        finish(Stage::failed(QStringLiteral("Kein Gesetzesmanifest gefunden.")));
        co_return;
    }
    const int n = int(manifest->laws.size());
    stage = Stage::checking(0, n);
    DiagnosticsLog::note(kCategory, QStringLiteral("Prüfe %1 Gesetze auf neue Fassungen…").arg(n));

    QList<LegalManifestEntry> changed;
    int answered = 0;
    for (int i = 0; i < n; ++i) {
        const LegalManifestEntry &entry = manifest->laws[i];
        stage = Stage::checking(i, n);
        QString value;
        try {
            value = co_await lastModified(entry.source);
            ++answered;
        } catch (const std::exception &error) {
            DiagnosticsLog::note(kCategory, entry.abbr + QStringLiteral(": nicht erreichbar – ") + describe(error));
            continue;
        }
        if (!value.isEmpty() && value != entry.lastModified) {
            changed << entry;
            DiagnosticsLog::note(kCategory, entry.abbr + QStringLiteral(": neue Fassung (") + value + QStringLiteral(")."));
        }
    }

    // A pass in which the portal never answered is no check: it would hide an outage for 30 days.
    if (n > 0 && answered == 0) {
        DiagnosticsLog::note(kCategory, QStringLiteral("Das Gesetzesportal war nicht erreichbar."));
        finish(Stage::failed(QStringLiteral("Das Gesetzesportal war nicht erreichbar.")));
        co_return;
    }
    m_settings.recordLawCheck(QDateTime::currentDateTime());

    if (changed.isEmpty()) {
        DiagnosticsLog::note(kCategory, QStringLiteral("Alle Gesetzesstände aktuell."));
        finish(userInitiated ? Stage::upToDate() : Stage::idle());
        co_return;
    }

    std::optional<LegalCorpusFile> corpus;
    if (const auto path = LegalCorpus::corpusURL()) {
        QFile file(*path);
        if (file.open(QIODevice::ReadOnly)) {
            if (const auto json = LegalCorpus::inflate(file.readAll())) {
                try {
                    corpus = LegalCorpusFile::decode(*json);
                } catch (const std::exception &) {
                }
            }
        }
    }
    if (!corpus) {
        finish(Stage::failed(QStringLiteral("Der vorhandene Gesetzesbestand ließ sich nicht lesen.")));
        co_return;
    }

    QList<LegalLaw> corpusLaws = corpus->laws;
    QList<LegalManifestEntry> entries = manifest->laws;
    QStringList renewed;
    const int m = int(changed.size());
    for (int j = 0; j < m; ++j) {
        const LegalManifestEntry &entry = changed[j];
        stage = Stage::downloading(entry.abbr, j, m);
        Download result;
        try {
            result = co_await download(entry);
        } catch (const std::exception &error) {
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
        finish(Stage::failed(QStringLiteral("Keine der neuen Fassungen ließ sich laden.")));
        co_return;
    }

    stage = Stage::applying();
    try {
        write(LegalCorpusFile{corpus->generated, corpusLaws}, LegalManifest{QString(), entries});
    } catch (const std::exception &error) {
        finish(Stage::failed(QStringLiteral("Speichern fehlgeschlagen: ") + describe(error)));
        co_return;
    }
    LegalCorpus::shared().reload();
    if (!LegalCorpus::shared().isLoaded()) {
        finish(Stage::failed(QStringLiteral("Der neue Gesetzesbestand ließ sich nicht laden.")));
        co_return;
    }
    laws = entries;
    DiagnosticsLog::note(kCategory, QStringLiteral("Aktualisiert: ") + renewed.join(QStringLiteral(", ")));
    finish(Stage::updated(renewed));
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

    const QString target = LegalCorpusStore::updatedCorpusURL();
    const QString temporary = target + QStringLiteral(".neu");
    {
        QSaveFile file(temporary);
        if (!file.open(QIODevice::WriteOnly) || file.write(*compressed) != compressed->size() || !file.commit())
            throw FileError(file.errorString());
    }
    // Checked before it replaces anything: a copy that does not read back must not become the corpus.
    {
        QFile written(temporary);
        bool readsBack = false;
        if (written.open(QIODevice::ReadOnly)) {
            if (const auto json = LegalCorpus::inflate(written.readAll())) {
                try {
                    readsBack = LegalCorpusFile::decode(*json) == corpus;
                } catch (const std::exception &) {
                }
            }
        }
        if (!readsBack) {
            QFile::remove(temporary);
            throw FileError(QStringLiteral("Der geschriebene Gesetzesbestand ließ sich nicht wieder lesen."));
        }
    }
    // rename(2) replaces the old copy in one step; QFile::rename refuses an existing target.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temporary);
        throw FileError(reason);
    }

    manifest.generated = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).left(10);
    QSaveFile file(LegalCorpusStore::updatedManifestURL());
    const QByteArray json = manifest.encode();
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit())
        throw FileError(file.errorString());
}
