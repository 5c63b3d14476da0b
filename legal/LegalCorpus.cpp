#include "legal/LegalCorpus.h"

#include "base/Graphemes.h"
#include "base/LocalDates.h"

#include "base/DiagnosticsLog.h"
#include "base/FileErrorText.h"
#include "base/LogCategory.h"
#include "legal/CompactCorpus.h"
#include "legal/LegalCorpusFormat.h"
#include "legal/LegalCorpusStore.h"
#include "legal/SearchIndex.h"
#include "platform/core/Error.h"
#include "platform/core/Problem.h"
#include "text/TextHelpers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QResource>
#include <QSet>
#include <QThreadPool>

#include <dlfcn.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace {

const QString kCategory = LogCategory::legal;

void note(const QString &message)
{
    DiagnosticsLog::note(kCategory, message);
}

} // namespace

QString LegalCorpus::builtInCorpusPath()
{
    return QStringLiteral(":/legal/LegalCorpus.deflate");
}

LegalCorpus::Locations LegalCorpus::standardLocations()
{
    return {LegalCorpusStore::updatedCorpusPath(), builtInCorpusPath()};
}

LegalCorpus::LegalCorpus(Locations locations) : m_locations(std::move(locations)) {}

LegalCorpus::~LegalCorpus() = default;

LegalCorpus &LegalCorpus::shared()
{
    // Never destroyed: a preload may still run on a pool thread while the process exits.
    static LegalCorpus *instance = new LegalCorpus();
    return *instance;
}

std::optional<QString> LegalCorpus::corpusPath()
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

namespace {

// The built-in copy is read where the program's image holds it, without a copy; once inflated, its
// pages are handed back, as nothing reads them again before a reload.
class CorpusBytes {
public:
    explicit CorpusBytes(QString path) : m_path(std::move(path)) {}
    CorpusBytes(const CorpusBytes &) = delete;
    CorpusBytes &operator=(const CorpusBytes &) = delete;

    // Why not, for the log.
    Problem read()
    {
        if (m_path.startsWith(QLatin1Char(':'))) {
            const QResource resource(m_path);
            if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression && resource.data()) {
                m_view = QByteArrayView(resource.data(), resource.size());
                // Only bytes in a loaded program image are file pages that may be handed back; a
                // resource registered from memory would be wiped by it.
                Dl_info image{};
                m_inImage = !m_view.isEmpty() && dladdr(m_view.data(), &image) != 0 && image.dli_fname
                    && dladdr(m_view.data() + m_view.size() - 1, &image) != 0;
                return Problem::none();
            }
        }
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            return Problem::because(FileErrorText::notRead(m_path, file));
        m_copy = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return Problem::because(FileErrorText::notRead(m_path, file));
        m_view = m_copy;
        return Problem::none();
    }

    QByteArrayView bytes() const { return m_view; }

    void release()
    {
        if (m_inImage) {
            // Only whole pages inside the resource: its neighbours' pages stay as they are. The
            // pages are clean file pages, read back from the file should they be touched again.
            const auto pageSize = quintptr(sysconf(_SC_PAGESIZE));
            const auto begin = (quintptr(m_view.data()) + pageSize - 1) & ~(pageSize - 1);
            const auto end = (quintptr(m_view.data()) + quintptr(m_view.size())) & ~(pageSize - 1);
            if (end > begin)
                madvise(reinterpret_cast<void *>(begin), end - begin, MADV_DONTNEED);
        }
        m_copy = QByteArray();
        m_view = QByteArrayView();
    }

private:
    const QString m_path;
    QByteArray m_copy;
    QByteArrayView m_view;
    bool m_inImage = false;
};

std::optional<CompactCorpus> readFile(const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    CorpusBytes bytes(path);
    if (const Problem problem = bytes.read()) {
        note(QStringLiteral("Laden fehlgeschlagen: ") + problem.reason());
        return std::nullopt;
    }
    std::optional<LegalCorpusFormat::Inflated> json = LegalCorpusFormat::inflateWithParts(bytes.bytes());
    bytes.release();
    if (!json) {
        note(QStringLiteral("Korpus liess sich nicht entpacken."));
        return std::nullopt;
    }
    std::optional<CompactCorpus> corpus;
    try {
        corpus = CompactCorpus::decode(json->json, json->partEnds);
    } catch (const QuillmarError &error) {
        note(QStringLiteral("Laden fehlgeschlagen: ") + error.errorDescription());
        return std::nullopt;
    }
    const double megabytes = double(json->json.size()) / 1048576.0;
    json.reset();
    DiagnosticsLog::trace(kCategory, QString::asprintf("Korpus entpackt und gelesen in %.2f s (%.1f MB)",
                                                       double(clock.nsecsElapsed()) / 1e9, megabytes));
    return corpus;
}

// A section's id as the search compares it; of the UTF-8 form when the query has no surrogates,
// where prefixes of both forms agree.
bool idStartsWith(const CompactCorpus::Law &law, const CompactCorpus::Section &section, QStringView prefix,
                  const QByteArray &utf8Prefix, bool bytewise)
{
    if (bytewise)
        return law.bytes(section.id).starts_with(std::string_view(utf8Prefix.constData(), size_t(utf8Prefix.size())));
    return law.string(section.id).startsWith(prefix);
}

} // namespace

struct LegalCorpus::Loaded {
    explicit Loaded(CompactCorpus from) : corpus(std::move(from)) {}

    const CompactCorpus corpus;

    // Made on the first search: most runs of the program never search, and the lower-case text is
    // a quarter of the corpus's size.
    const SearchIndex &searchIndex() const
    {
        std::call_once(m_indexOnce, [this] { m_index = std::make_unique<const SearchIndex>(corpus); });
        return *m_index;
    }

private:
    mutable std::once_flag m_indexOnce;
    mutable std::unique_ptr<const SearchIndex> m_index;
};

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
    std::optional<CompactCorpus> corpus = readFile(*path);
    // A broken updated copy must not leave the corpus empty until the next successful update.
    if (!corpus && *path == m_locations.updated && !m_locations.builtIn.isEmpty()
        && QFile::exists(m_locations.builtIn)) {
        note(QStringLiteral("Nachgeladene Gesetzesfassung unlesbar – eingebaute Fassung wird verwendet."));
        corpus = readFile(m_locations.builtIn);
    }
    if (!corpus)
        return finish(false);

    QStringList names;
    for (const CompactCorpus::Law &law : corpus->laws())
        names.append(law.abbr);
    const qsizetype sectionCount = corpus->sectionCount();
    auto data = std::make_shared<const Loaded>(std::move(*corpus));
    corpus.reset();
    {
        const std::lock_guard guard(m_lock);
        m_data = std::move(data);
        m_loaded = true;
        ++m_finishedLoads;
    }
    note(QStringLiteral("Geladen: ") + QString::number(sectionCount) + QStringLiteral(" Paragraphen aus ")
         + names.join(QStringLiteral(", ")));
    if (sectionCount == 0)
        note(QStringLiteral("Gesetzessammlung leer: ") + emptyNotice());
    // The load's scratch (the inflated document, the readers' buffers) was freed on the arenas of
    // several threads, where glibc keeps it; hand the free pages back to the system.
    malloc_trim(0);
    return true;
}

std::shared_ptr<const LegalCorpus::Loaded> LegalCorpus::loaded()
{
    loadIfNeeded();
    const std::lock_guard guard(m_lock);
    return m_data;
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
        m_data.reset();
    }
    loadIfNeeded();
}

QList<LegalLaw> LegalCorpus::laws()
{
    const std::shared_ptr<const Loaded> data = loaded();
    return data ? data->corpus.materialise() : QList<LegalLaw>();
}

bool LegalCorpus::isLoaded() const
{
    const std::lock_guard guard(m_lock);
    return m_loaded;
}

qsizetype LegalCorpus::sectionCount()
{
    const std::shared_ptr<const Loaded> data = loaded();
    return data ? data->corpus.sectionCount() : 0;
}

QString LegalCorpus::emptyNotice()
{
    return QStringLiteral("Noch keine Gesetzestexte vorhanden – dieses Programm wurde ohne sie gebaut. Die "
                          "Gesetzesprüfung lädt sie, sobald sie das Gesetzesportal erreicht.");
}

QStringList LegalCorpus::standSummary()
{
    const std::shared_ptr<const Loaded> data = loaded();
    if (!data)
        return {};
    QStringList lines;
    lines.reserve(qsizetype(data->corpus.laws().size()));
    for (const CompactCorpus::Law &law : data->corpus.laws()) {
        const std::optional<QDateTime> built = LegalLaw::parseBuildStamp(law.builddate);
        const QString date = built ? LocalDates::mediumDate(built->toLocalTime().date()) : QStringLiteral("?");
        QString line = law.abbr + QStringLiteral(": ") + QString::number(law.sections.size())
            + QStringLiteral(" §§, Stand ") + date;
        // A law without a version note (the AO's document has none) ends at its date.
        if (!law.stand.trimmed().isEmpty())
            line += QStringLiteral(" – ") + law.stand;
        lines.append(line);
    }
    return lines;
}

std::optional<LegalSection> LegalCorpus::section(const QString &id, const QString &law)
{
    const std::shared_ptr<const Loaded> data = loaded();
    if (!data)
        return std::nullopt;
    const std::optional<size_t> lawIndex = data->corpus.lawNamed(law);
    if (!lawIndex)
        return std::nullopt;
    const std::optional<size_t> found = data->corpus.find(*lawIndex, id.toLower());
    if (!found)
        return std::nullopt;
    return data->corpus.section(*lawIndex, *found);
}

std::optional<LegalHit> LegalCorpus::sectionInAnyLaw(const QString &id)
{
    const std::shared_ptr<const Loaded> data = loaded();
    if (!data)
        return std::nullopt;
    const QString key = id.toLower();
    const CompactCorpus &corpus = data->corpus;
    for (const CompactCorpus::Law &law : corpus.laws()) {
        // Of two laws whose abbreviations upper-case alike, the later one answers for both.
        const std::optional<size_t> holder = corpus.lawNamed(law.abbr);
        if (!holder)
            continue;
        if (const std::optional<size_t> found = corpus.find(*holder, key))
            return LegalHit{law.abbr, corpus.section(*holder, *found)};
    }
    return std::nullopt;
}

QList<LegalHit> LegalCorpus::search(const QString &query, qsizetype limit)
{
    limit = std::max<qsizetype>(limit, 0);
    const std::shared_ptr<const Loaded> data = loaded();
    // Canonically equivalent spellings of a query find the same sections.
    const QString trimmed = toNfc(query).trimmed();
    if (trimmed.isEmpty() || !data)
        return {};
    const CompactCorpus &corpus = data->corpus;
    const std::vector<CompactCorpus::Law> &lawList = corpus.laws();

    // The longest abbreviation that occurs anywhere in the query restricts the search to its law.
    std::optional<QString> restriction;
    QString rest = trimmed;
    {
        std::vector<const CompactCorpus::Law *> byLength;
        byLength.reserve(lawList.size());
        for (const CompactCorpus::Law &law : lawList)
            byLength.push_back(&law);
        std::stable_sort(byLength.begin(), byLength.end(),
                         [](const CompactCorpus::Law *a, const CompactCorpus::Law *b) { return a->abbr.size() > b->abbr.size(); });
        for (const CompactCorpus::Law *law : byLength) {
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
    const auto allowed = [&restriction](const QString &abbr) { return !restriction || abbr == *restriction; };

    QString numberQuery = rest;
    numberQuery.remove(QStringLiteral("§"));
    numberQuery = numberQuery.trimmed().toLower();

    QList<LegalHit> hits;
    QSet<QString> seen;
    // The section is made only for a hit that is no repeat.
    const auto add = [&](const QString &law, size_t lawIndex, size_t sectionIndex) {
        const CompactCorpus::Law &holder = lawList[lawIndex];
        QString id = law + QLatin1Char('-') + holder.string(holder.sections[sectionIndex].id);
        if (seen.contains(id))
            return;
        seen.insert(std::move(id));
        hits.append(LegalHit{law, corpus.section(lawIndex, sectionIndex)});
    };

    if (!numberQuery.isEmpty() && numberQuery.front().isNumber() && !lawList.empty()) {
        for (const CompactCorpus::Law &law : lawList) {
            if (!allowed(law.abbr))
                continue;
            const std::optional<size_t> holder = corpus.lawNamed(law.abbr);
            if (!holder)
                continue;
            if (const std::optional<size_t> exact = corpus.find(*holder, numberQuery))
                add(law.abbr, *holder, *exact);
        }
        bool bytewise = true;
        for (const QChar c : std::as_const(numberQuery))
            bytewise = bytewise && !c.isSurrogate();
        const QByteArray utf8Prefix = numberQuery.toUtf8();
        bool full = false;
        for (size_t l = 0; l < lawList.size(); ++l) {
            if (full || hits.size() >= limit)
                break;
            const CompactCorpus::Law &law = lawList[l];
            if (!allowed(law.abbr))
                continue;
            for (size_t i = 0; i < law.sections.size(); ++i) {
                if (!idStartsWith(law, law.sections[i], numberQuery, utf8Prefix, bytewise))
                    continue;
                add(law.abbr, l, i);
                if (hits.size() >= limit) {
                    full = true;
                    break;
                }
            }
        }
    }

    if (hits.size() < limit) {
        const QString textQuery = rest.isEmpty() ? trimmed : rest;
        if (Graphemes::count(textQuery) >= 2) {
            const SearchIndex &index = data->searchIndex();
            for (const bool inTitles : {true, false}) {
                if (hits.size() >= limit)
                    break;
                // Up to every hit so far may come back again and be dropped as a repeat, so
                // limit matches always suffice to fill the list.
                const auto wanted = size_t(limit);
                const auto allowedEntry = [&](size_t entry) { return allowed(index.entries()[entry].law); };
                for (const size_t entry : index.matches(textQuery, inTitles, wanted, allowedEntry)) {
                    const SearchIndex::Entry &at = index.entries()[entry];
                    add(at.law, at.lawIndex, at.section);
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
