#include "legal/LegalCorpus.h"

#include "base/DiagnosticsLog.h"
#include "legal/LegalCorpusFormat.h"
#include "legal/LegalCorpusStore.h"
#include "legal/SearchIndex.h"
#include "platform/core/Error.h"
#include "text/TextHelpers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QSet>
#include <QTextBoundaryFinder>
#include <QThreadPool>

#include <algorithm>

namespace {

const QString kCategory = QStringLiteral("legal");

void note(const QString &message)
{
    DiagnosticsLog::note(kCategory, message);
}

qsizetype characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// A medium-style date: the locale's short numeric form with a four-digit year (31.01.2024).
QString mediumDate(const QDate &date)
{
    const QLocale locale;
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    if (format.count(QLatin1Char('d')) == 1)
        format.replace(QLatin1Char('d'), QStringLiteral("dd"));
    if (format.count(QLatin1Char('M')) == 1)
        format.replace(QLatin1Char('M'), QStringLiteral("MM"));
    return locale.toString(date, format);
}

} // namespace

QString LegalCorpus::builtInCorpusURL()
{
    return QStringLiteral(":/legal/LegalCorpus.deflate");
}

LegalCorpus::Locations LegalCorpus::standardLocations()
{
    return {LegalCorpusStore::updatedCorpusURL(), builtInCorpusURL()};
}

LegalCorpus::LegalCorpus(Locations locations) : m_locations(std::move(locations)) {}

LegalCorpus::~LegalCorpus() = default;

LegalCorpus &LegalCorpus::shared()
{
    // Never destroyed: a preload may still run on a pool thread while the process exits.
    static LegalCorpus *instance = new LegalCorpus();
    return *instance;
}

std::optional<QString> LegalCorpus::corpusURL()
{
    const Locations where = standardLocations();
    if (QFile::exists(where.updated))
        return where.updated;
    if (QFile::exists(where.builtIn))
        return where.builtIn;
    return std::nullopt;
}

std::optional<QByteArray> LegalCorpus::inflate(QByteArrayView file)
{
    return LegalCorpusFormat::inflate(file);
}

std::optional<QString> LegalCorpus::chooseFile() const
{
    if (!m_locations.updated.isEmpty() && QFile::exists(m_locations.updated))
        return m_locations.updated;
    if (!m_locations.builtIn.isEmpty() && QFile::exists(m_locations.builtIn))
        return m_locations.builtIn;
    return std::nullopt;
}

std::optional<LegalCorpusFile> LegalCorpus::readFile(const QString &path) const
{
    QElapsedTimer clock;
    clock.start();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        note(QStringLiteral("Laden fehlgeschlagen: ") + file.errorString());
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        note(QStringLiteral("Laden fehlgeschlagen: ") + file.errorString());
        return std::nullopt;
    }
    file.close();
    const std::optional<QByteArray> json = inflate(bytes);
    if (!json) {
        note(QStringLiteral("Korpus liess sich nicht entpacken."));
        return std::nullopt;
    }
    std::optional<LegalCorpusFile> document;
    try {
        document = LegalCorpusFile::decode(*json);
    } catch (const QuillmarError &error) {
        note(QStringLiteral("Laden fehlgeschlagen: ") + error.errorDescription());
        return std::nullopt;
    }
    DiagnosticsLog::trace(kCategory, QString::asprintf("Korpus entpackt und gelesen in %.2f s (%.1f MB)",
                                                       double(clock.nsecsElapsed()) / 1e9,
                                                       double(json->size()) / 1048576.0));
    return document;
}

bool LegalCorpus::performLoad()
{
    const auto finish = [this](bool ok) {
        const std::lock_guard guard(m_lock);
        ++m_finishedLoads;
        return ok;
    };
    const std::optional<QString> path = chooseFile();
    if (!path) {
        note(QStringLiteral("LegalCorpus.deflate nicht gefunden."));
        return finish(false);
    }
    std::optional<LegalCorpusFile> document = readFile(*path);
    // A broken updated copy must not leave the corpus empty until the next successful update.
    if (!document && *path == m_locations.updated && !m_locations.builtIn.isEmpty()
        && QFile::exists(m_locations.builtIn)) {
        note(QStringLiteral("Nachgeladene Gesetzesfassung unlesbar – eingebaute Fassung wird verwendet."));
        document = readFile(m_locations.builtIn);
    }
    if (!document)
        return finish(false);

    QHash<QString, QHash<QString, LegalSection>> table;
    qsizetype sectionCount = 0;
    QStringList names;
    for (const LegalLaw &law : std::as_const(document->laws)) {
        QHash<QString, LegalSection> inner;
        inner.reserve(law.sections.size());
        for (const LegalSection &section : law.sections)
            inner.insert(section.id, section);
        table.insert(law.abbr.toUpper(), std::move(inner));
        sectionCount += law.sections.size();
        names.append(law.abbr);
    }
    auto index = std::make_shared<const SearchIndex>(document->laws);
    {
        const std::lock_guard guard(m_lock);
        m_lawList = std::move(document->laws);
        m_byNumber = std::move(table);
        m_index = std::move(index);
        m_loaded = true;
        ++m_finishedLoads;
    }
    note(QStringLiteral("Geladen: ") + QString::number(sectionCount) + QStringLiteral(" Paragraphen aus ")
         + names.join(QStringLiteral(", ")));
    return true;
}

bool LegalCorpus::loadIfNeeded()
{
    quint64 finishedBefore = 0;
    {
        const std::lock_guard guard(m_lock);
        if (m_loaded)
            return true;
        finishedBefore = m_finishedLoads;
    }
    const std::lock_guard serial(m_loadMutex);
    {
        const std::lock_guard guard(m_lock);
        if (m_loaded)
            return true;
        // A load ran while this caller waited, and failed: that is this call's outcome too.
        if (m_finishedLoads != finishedBefore)
            return false;
    }
    return performLoad();
}

void LegalCorpus::preload()
{
    QThreadPool::globalInstance()->start([this] { loadIfNeeded(); });
}

void LegalCorpus::reload()
{
    {
        const std::lock_guard serial(m_loadMutex);
        const std::lock_guard guard(m_lock);
        m_loaded = false;
        m_lawList.clear();
        m_byNumber.clear();
        m_index.reset();
    }
    loadIfNeeded();
}

QList<LegalLaw> LegalCorpus::laws()
{
    loadIfNeeded();
    const std::lock_guard guard(m_lock);
    return m_lawList;
}

bool LegalCorpus::isLoaded() const
{
    const std::lock_guard guard(m_lock);
    return m_loaded;
}

QStringList LegalCorpus::standSummary()
{
    const QList<LegalLaw> list = laws();
    QStringList lines;
    lines.reserve(list.size());
    for (const LegalLaw &law : list) {
        const std::optional<QDateTime> built = law.buildDate();
        const QString date = built ? mediumDate(built->toLocalTime().date()) : QStringLiteral("?");
        lines.append(law.abbr + QStringLiteral(": ") + QString::number(law.sections.size())
                     + QStringLiteral(" §§, Stand ") + date + QStringLiteral(" – ") + law.stand);
    }
    return lines;
}

std::optional<LegalSection> LegalCorpus::section(const QString &id, const QString &law)
{
    loadIfNeeded();
    const std::lock_guard guard(m_lock);
    const auto inner = m_byNumber.constFind(law.toUpper());
    if (inner == m_byNumber.cend())
        return std::nullopt;
    const auto found = inner->constFind(id.toLower());
    if (found == inner->cend())
        return std::nullopt;
    return *found;
}

std::optional<LegalHit> LegalCorpus::sectionInAnyLaw(const QString &id)
{
    loadIfNeeded();
    const QString key = id.toLower();
    const std::lock_guard guard(m_lock);
    for (const LegalLaw &law : std::as_const(m_lawList)) {
        const auto inner = m_byNumber.constFind(law.abbr.toUpper());
        if (inner == m_byNumber.cend())
            continue;
        const auto found = inner->constFind(key);
        if (found != inner->cend())
            return LegalHit{law.abbr, *found};
    }
    return std::nullopt;
}

QList<LegalHit> LegalCorpus::search(const QString &query, qsizetype limit)
{
    limit = std::max<qsizetype>(limit, 0);
    loadIfNeeded();
    // Canonically equivalent spellings of a query find the same sections.
    const QString trimmed = toNfc(query).trimmed();
    if (trimmed.isEmpty())
        return {};

    QList<LegalLaw> lawList;
    std::shared_ptr<const SearchIndex> index;
    {
        const std::lock_guard guard(m_lock);
        lawList = m_lawList;
        index = m_index;
    }

    // The longest abbreviation that occurs anywhere in the query restricts the search to its law.
    std::optional<QString> restriction;
    QString rest = trimmed;
    {
        QList<const LegalLaw *> byLength;
        byLength.reserve(lawList.size());
        for (const LegalLaw &law : std::as_const(lawList))
            byLength.append(&law);
        std::stable_sort(byLength.begin(), byLength.end(), [](const LegalLaw *a, const LegalLaw *b) {
            return a->abbr.size() > b->abbr.size();
        });
        for (const LegalLaw *law : std::as_const(byLength)) {
            if (law->abbr.isEmpty())
                continue;
            const qsizetype at = trimmed.indexOf(law->abbr, 0, Qt::CaseInsensitive);
            if (at < 0)
                continue;
            restriction = law->abbr;
            rest = (trimmed.left(at) + trimmed.mid(at + law->abbr.size())).trimmed();
            break;
        }
    }
    const auto allowed = [&restriction](const LegalLaw &law) { return !restriction || law.abbr == *restriction; };

    QString numberQuery = rest;
    numberQuery.remove(QStringLiteral("§"));
    numberQuery = numberQuery.trimmed().toLower();

    QList<LegalHit> hits;
    QSet<QString> seen;
    const auto add = [&](const QString &law, const LegalSection &section) {
        QString id = law + QLatin1Char('-') + section.id;
        if (seen.contains(id))
            return;
        seen.insert(std::move(id));
        hits.append(LegalHit{law, section});
    };

    if (!numberQuery.isEmpty() && numberQuery.front().isNumber() && !lawList.isEmpty()) {
        for (const LegalLaw &law : std::as_const(lawList)) {
            if (!allowed(law))
                continue;
            std::optional<LegalSection> exact;
            {
                const std::lock_guard guard(m_lock);
                const auto inner = m_byNumber.constFind(law.abbr.toUpper());
                if (inner != m_byNumber.cend()) {
                    const auto found = inner->constFind(numberQuery);
                    if (found != inner->cend())
                        exact = *found;
                }
            }
            if (exact)
                add(law.abbr, *exact);
        }
        bool full = false;
        for (const LegalLaw &law : std::as_const(lawList)) {
            if (full || hits.size() >= limit)
                break;
            if (!allowed(law))
                continue;
            for (const LegalSection &section : law.sections) {
                if (!section.id.startsWith(numberQuery))
                    continue;
                add(law.abbr, section);
                if (hits.size() >= limit) {
                    full = true;
                    break;
                }
            }
        }
    }

    if (hits.size() < limit && index) {
        const QString textQuery = rest.isEmpty() ? trimmed : rest;
        if (characterCount(textQuery) >= 2) {
            for (const bool inTitles : {true, false}) {
                if (hits.size() >= limit)
                    break;
                // Up to every hit so far may come back again and be dropped as a repeat, so
                // limit matches always suffice to fill the list.
                const auto wanted = size_t(limit);
                const auto allowedEntry = [&](size_t entry) {
                    return !restriction || index->entries()[entry].law == *restriction;
                };
                for (const size_t entry : index->matches(textQuery, inTitles, wanted, allowedEntry)) {
                    add(index->entries()[entry].law, index->entries()[entry].section);
                    if (hits.size() >= limit)
                        break;
                }
            }
        }
    }

    if (hits.size() > limit)
        hits.resize(limit);
    return hits;
}
