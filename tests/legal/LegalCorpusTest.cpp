#include "legal/LegalCorpus.h"
#include "legal/LegalCorpusFormat.h"
#include "legal/LegalCorpusStore.h"
#include "legal/LegalManifest.h"
#include "legal/SearchIndex.h"
#include "legal/SpokenLawReference.h"

#include "support/LegalFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace LegalFixtures;

namespace {

QStringList idsOf(const QList<LegalHit> &hits)
{
    QStringList ids;
    for (const LegalHit &hit : hits)
        ids.append(hit.id());
    return ids;
}

LegalCorpusFile searchCorpus()
{
    return {QStringLiteral("g"),
            {
                law(QStringLiteral("BGB"),
                    {section(QStringLiteral("1"), QStringLiteral("Beginn der Rechtsfähigkeit"),
                             QStringLiteral("Die Rechtsfähigkeit des Menschen beginnt mit der Vollendung der Geburt.")),
                     section(QStringLiteral("7"), QStringLiteral("Wohnsitz"), QStringLiteral("Wer sich niederlässt …")),
                     section(QStringLiteral("1814"), QStringLiteral("Voraussetzungen"),
                             QStringLiteral("(1) Kann ein Volljähriger seine Angelegenheiten nicht besorgen …")),
                     section(QStringLiteral("1814a"), QStringLiteral("Nachtrag"), QStringLiteral("Siehe § 1814.")),
                     section(QStringLiteral("18140"), QStringLiteral("Erfunden"), QStringLiteral("nichts")),
                     section(QStringLiteral("200"), QStringLiteral("Betreuer nach 1814"),
                             QStringLiteral("Betreuer Betreuer Betreuer, immer wieder Betreuer.")),
                     section(QStringLiteral("201"), QStringLiteral(""), QStringLiteral("Ein Text über die FAMFG-Reform."))}),
                law(QStringLiteral("FamFG"),
                    {section(QStringLiteral("1814"), QStringLiteral("Gleiche Nummer"), QStringLiteral("Verfahren")),
                     section(QStringLiteral("1814b"), QStringLiteral("Zweite"), QStringLiteral("Verfahren nach dem FamFG")),
                     section(QStringLiteral("1906a"), QStringLiteral("Genehmigung"), QStringLiteral("Betreuer im Verfahren"))}),
                law(QStringLiteral("SGB"), {section(QStringLiteral("14"), QStringLiteral("Kurz"), QStringLiteral("x"))}),
                law(QStringLiteral("SGB XII"),
                    {section(QStringLiteral("14"), QStringLiteral("Vorrang"), QStringLiteral("Sozialhilfe")),
                     section(QStringLiteral("140"), QStringLiteral("Später"), QStringLiteral("y"))}),
                law(QStringLiteral("Leer"), {}),
            }};
}

class CorpusFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        clearLog();
    }
    QString updatedPath() const { return m_dir.filePath(QStringLiteral("updated/LegalCorpus.deflate")); }
    QString builtInPath() const { return m_dir.filePath(QStringLiteral("LegalCorpus.deflate")); }
    LegalCorpus::Locations locations() const { return {updatedPath(), builtInPath()}; }
    void writeUpdated(const QByteArray &bytes)
    {
        QDir().mkpath(m_dir.filePath(QStringLiteral("updated")));
        writeFile(updatedPath(), bytes);
    }

    QTemporaryDir m_dir;
};

class SearchTest : public CorpusFolder {
protected:
    void SetUp() override
    {
        CorpusFolder::SetUp();
        writeCorpus(builtInPath(), searchCorpus());
        m_corpus = std::make_unique<LegalCorpus>(locations());
    }
    std::unique_ptr<LegalCorpus> m_corpus;
};

} // namespace

TEST_F(SearchTest, RanksExactNumbersThenPrefixesThenHeadingsThenTextsWithoutRepeats)
{
    struct Case {
        const char *query;
        qsizetype limit;
        QStringList expected;
    };
    const Case cases[] = {
        {"1814", 80,
         {"BGB-1814", "FamFG-1814", "BGB-1814a", "BGB-18140", "FamFG-1814b", "BGB-200"}},
        {"§ 1814 bgb", 80, {"BGB-1814", "BGB-1814a", "BGB-18140"}},
        {"SGB XII 14", 80, {"SGB XII-14", "SGB XII-140"}},
        {"sgb 14", 80, {"SGB-14"}},
        {"FamFG", 80, {"FamFG-1814b"}},
        {"xfamfgx", 80, {}},
        {"  \n\t ", 80, {}},
        {"x", 80, {}},
        {"7", 80, {"BGB-7"}},
        {"1814", 0, {}},
        {"1814", 1, {"BGB-1814"}},
        {"1814", 3, {"BGB-1814", "FamFG-1814", "BGB-1814a"}},
        {"betreuer", 80, {"BGB-200", "FamFG-1906a"}},
        {"RECHTSFÄHIGKEIT", 80, {"BGB-1"}},
        {"rechtsfa\u0308higkeit", 80, {"BGB-1"}},
        {"genehmigung famfg", 80, {"FamFG-1906a"}},
        {"1906A", 80, {"FamFG-1906a"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(idsOf(m_corpus->search(QString::fromUtf8(c.query), c.limit)), c.expected);
    }
}

TEST_F(SearchTest, LooksUpSectionsByIdAndLawWithoutRegardToCase)
{
    const std::optional<LegalSection> found = m_corpus->section(QStringLiteral("1906A"), QStringLiteral("famfg"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->title, QStringLiteral("Genehmigung"));
    EXPECT_FALSE(m_corpus->section(QStringLiteral("99999"), QStringLiteral("BGB")));
    EXPECT_FALSE(m_corpus->section(QStringLiteral("1814"), QStringLiteral("StGB")));

    const std::optional<LegalHit> first = m_corpus->sectionInAnyLaw(QStringLiteral("1814"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->law, QStringLiteral("BGB"));
    const std::optional<LegalHit> later = m_corpus->sectionInAnyLaw(QStringLiteral("1814B"));
    ASSERT_TRUE(later);
    EXPECT_EQ(later->id(), QStringLiteral("FamFG-1814b"));
    EXPECT_FALSE(m_corpus->sectionInAnyLaw(QStringLiteral("5")));
}

TEST_F(SearchTest, StandSummaryHasOneLinePerLawInCorpusOrder)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QStringList lines = m_corpus->standSummary();
    QLocale::setDefault(previous);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("BGB: 7 §§, Stand 31.01.2024 – Stand von BGB"));
    EXPECT_EQ(lines[4], QStringLiteral("Leer: 0 §§, Stand 31.01.2024 – Stand von Leer"));
}

TEST_F(CorpusFolder, AStandSummaryLineWithoutVersionNoteEndsAtItsDate)
{
    LegalLaw noNote = law(QStringLiteral("AO"), {section(QStringLiteral("1"), QStringLiteral("Anwendungsbereich"), QStringLiteral("x"))});
    noNote.stand = QStringLiteral(" ");
    writeCorpus(builtInPath(), LegalCorpusFile{QStringLiteral("stamp"), {noNote}});
    LegalCorpus corpus(locations());
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QStringList lines = corpus.standSummary();
    QLocale::setDefault(previous);
    EXPECT_EQ(lines, QStringList{QStringLiteral("AO: 1 §§, Stand 31.01.2024")});
}

TEST_F(SearchTest, LoadLogsSectionsAndLawsOnce)
{
    EXPECT_FALSE(m_corpus->isLoaded());
    EXPECT_TRUE(m_corpus->loadIfNeeded());
    EXPECT_TRUE(m_corpus->loadIfNeeded());
    EXPECT_TRUE(m_corpus->isLoaded());
    const QString log = logText();
    EXPECT_EQ(countOf(log, QStringLiteral("Geladen: 13 Paragraphen aus BGB, FamFG, SGB, SGB XII, Leer")), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Korpus entpackt und gelesen in "))) << log.toStdString();
}

TEST_F(CorpusFolder, ACorpusWithoutSectionsSaysSoInTheLogWithWhatFillsIt)
{
    const struct {
        const char *name;
        LegalCorpusFile file;
        qsizetype sections;
    } cases[] = {
        {"no law", {QStringLiteral("leer"), {}}, 0},
        {"laws without sections", {QStringLiteral("leer"), {law(QStringLiteral("BGB"), {}), law(QStringLiteral("FamFG"), {})}}, 0},
        {"one section", {QStringLiteral("eins"), {law(QStringLiteral("BGB"), {section(QStringLiteral("1"))})}}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeCorpus(builtInPath(), c.file);
        clearLog();
        LegalCorpus corpus({QString(), builtInPath()});
        EXPECT_EQ(corpus.sectionCount(), c.sections);
        EXPECT_EQ(countOf(logText(), QStringLiteral("Gesetzessammlung leer: ") + LegalCorpus::emptyNotice()),
                  c.sections == 0 ? 1 : 0)
            << logText().toStdString();
    }
}

TEST(SearchIndex, BlobsEndEachEntryWithALineFeedAndMatchOncePerEntry)
{
    const QList<LegalLaw> laws = {
        law(QStringLiteral("A"), {section(QStringLiteral("1"), QString(), QStringLiteral("aa aa aa")),
                                  section(QStringLiteral("2"), QStringLiteral("İx"), QStringLiteral("ende"))}),
        law(QStringLiteral("B"), {}),
        law(QStringLiteral("C"), {section(QStringLiteral("3"), QStringLiteral("Ü"), QStringLiteral("aa"))}),
    };
    const SearchIndex index(laws);
    ASSERT_EQ(index.entries().size(), 3u);
    EXPECT_EQ(index.titleStarts(), (std::vector<qint64>{0, 1, 6, 9}));
    EXPECT_EQ(index.titleBlob(), std::string("\ni\xCC\x87x\n\xC3\xBC\n"));
    EXPECT_EQ(index.textStarts().back(), qint64(index.textBlob().size()));

    const auto inLaw = [&index](const char *law) {
        return [&index, law](size_t entry) { return index.entries()[entry].law == QLatin1String(law); };
    };
    EXPECT_EQ(index.matches(QStringLiteral("AA"), false, 10), (std::vector<size_t>{0, 2}));
    EXPECT_EQ(index.matches(QStringLiteral("AA"), false, 1), (std::vector<size_t>{0}));
    EXPECT_EQ(index.matches(QStringLiteral("aa"), false, 10, inLaw("C")), (std::vector<size_t>{2}));
    EXPECT_TRUE(index.matches(QStringLiteral("aa"), false, 10, inLaw("c")).empty());
    EXPECT_TRUE(index.matches(QString(), false, 10).empty());
    EXPECT_TRUE(index.matches(QStringLiteral("aa"), false, 0).empty());
    // A needle with a line feed may run into the next entry; the hit is where it starts.
    EXPECT_EQ(index.matches(QStringLiteral("aa\nend"), false, 10), (std::vector<size_t>{0}));
    EXPECT_TRUE(SearchIndex({}).matches(QStringLiteral("aa"), true, 10).empty());
}

TEST_F(CorpusFolder, FailedLoadsLogTheirCauseAndRetryOnTheNextCall)
{
    struct Case {
        const char *what;
        std::optional<QByteArray> file;
        const char *logLine;
        // A folder where the file should be: there, but not readable as one.
        bool folder = false;
    };
    const Case cases[] = {
        {"no file", std::nullopt, "LegalCorpus.deflate nicht gefunden."},
        {"not a corpus file", QByteArray("kaputt, aber lang genug"), "Korpus liess sich nicht entpacken."},
        {"not JSON inside", LegalCorpusFormat::deflate("{\"generated\":1}").value(), "Laden fehlgeschlagen: "},
        {"not readable", std::nullopt,
         "Laden fehlgeschlagen: Die Datei „LegalCorpus.deflate“ konnte nicht gelesen werden (", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(builtInPath());
        QDir(builtInPath()).removeRecursively();
        if (c.file)
            writeFile(builtInPath(), *c.file);
        if (c.folder) {
            ASSERT_TRUE(QDir().mkpath(builtInPath()));
        }
        clearLog();
        LegalCorpus corpus({QString(), builtInPath()});
        EXPECT_FALSE(corpus.loadIfNeeded());
        EXPECT_TRUE(corpus.search(QStringLiteral("1814")).isEmpty());
        EXPECT_FALSE(corpus.section(QStringLiteral("1"), QStringLiteral("BGB")));
        EXPECT_TRUE(corpus.standSummary().isEmpty());
        EXPECT_FALSE(corpus.isLoaded());
        // Every loading call tries again: loadIfNeeded, search, section, standSummary.
        EXPECT_EQ(countOf(logText(), QString::fromUtf8(c.logLine)), 4) << logText().toStdString();

        QDir(builtInPath()).removeRecursively();
        writeCorpus(builtInPath(), searchCorpus());
        EXPECT_TRUE(corpus.loadIfNeeded());
    }
}

TEST_F(CorpusFolder, AnUnreadableUpdatedCopyFallsBackToTheBuiltInOne)
{
    writeCorpus(builtInPath(), {QStringLiteral("eingebaut"), {law(QStringLiteral("BGB"), {section(QStringLiteral("1"))})}});
    writeUpdated(QByteArray(64, 'x'));
    LegalCorpus corpus(locations());
    EXPECT_TRUE(corpus.loadIfNeeded());
    EXPECT_TRUE(corpus.section(QStringLiteral("1"), QStringLiteral("BGB")));
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral("Korpus liess sich nicht entpacken."))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("eingebaute Fassung wird verwendet"))) << log.toStdString();

    // Without a built-in copy every call fails and logs again.
    QFile::remove(builtInPath());
    clearLog();
    LegalCorpus lonely(locations());
    EXPECT_FALSE(lonely.loadIfNeeded());
    EXPECT_FALSE(lonely.loadIfNeeded());
    EXPECT_EQ(countOf(logText(), QStringLiteral("Korpus liess sich nicht entpacken.")), 2);
}

TEST_F(CorpusFolder, UpdatedCopyWinsAndReloadShowsItsNewSections)
{
    writeCorpus(builtInPath(), {QStringLiteral("alt"), {law(QStringLiteral("BGB"), {section(QStringLiteral("1"))})}});
    LegalCorpus corpus(locations());
    EXPECT_TRUE(corpus.section(QStringLiteral("1"), QStringLiteral("BGB")));
    EXPECT_FALSE(corpus.section(QStringLiteral("2"), QStringLiteral("BGB")));

    writeUpdated(fileBytes({QStringLiteral("neu"), {law(QStringLiteral("BGB"), {section(QStringLiteral("2"))})}}));
    // Loaded data stays until a reload.
    EXPECT_FALSE(corpus.section(QStringLiteral("2"), QStringLiteral("BGB")));
    corpus.reload();
    EXPECT_TRUE(corpus.isLoaded());
    EXPECT_TRUE(corpus.section(QStringLiteral("2"), QStringLiteral("BGB")));
    EXPECT_FALSE(corpus.section(QStringLiteral("1"), QStringLiteral("BGB")));
}

TEST_F(CorpusFolder, ConcurrentCallersShareOneLoad)
{
    writeCorpus(builtInPath(), searchCorpus());
    LegalCorpus corpus(locations());
    constexpr int kCallers = 8;
    std::vector<std::thread> threads;
    std::atomic<int> loaded{0};
    for (int i = 0; i < kCallers; ++i) {
        threads.emplace_back([&] {
            if (corpus.loadIfNeeded() && !corpus.search(QStringLiteral("betreuer")).isEmpty())
                ++loaded;
        });
    }
    corpus.preload();
    for (std::thread &thread : threads)
        thread.join();
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(loaded.load(), kCallers);
    EXPECT_EQ(countOf(logText(), QStringLiteral("Geladen: ")), 1);
}

TEST(LegalCorpusStore, NamesTheCorpusFolderAndTheUpdatedCopyIsReadWhenPresent)
{
    EXPECT_EQ(LegalCorpusStore::directory(), TestSupport::homeFolder() + QStringLiteral("/.local/share/Quillmar/Gesetze"));
    EXPECT_EQ(LegalCorpusStore::updatedCorpusPath(), LegalCorpusStore::directory() + QStringLiteral("/LegalCorpus.deflate"));
    EXPECT_EQ(LegalCorpusStore::updatedManifestPath(), LegalCorpusStore::directory() + QStringLiteral("/LegalManifest.json"));

    LegalCorpusStore::prepareDirectory();
    LegalCorpusStore::prepareDirectory();
    writeFile(LegalCorpusStore::updatedCorpusPath(), "x");
    writeFile(LegalCorpusStore::updatedManifestPath(), "x");
    EXPECT_EQ(LegalCorpus::corpusPath(), LegalCorpusStore::updatedCorpusPath());
    QFile::remove(LegalCorpusStore::updatedCorpusPath());
    QFile::remove(LegalCorpusStore::updatedManifestPath());
    EXPECT_EQ(LegalCorpus::corpusPath(), LegalCorpus::builtInCorpusPath());
}

TEST(BuiltInCorpus, LoadsAndListsTheSameLawsAsTheBuiltInManifest)
{
    const std::optional<QByteArray> json = [] {
        QFile file(LegalCorpus::builtInCorpusPath());
        return file.open(QIODevice::ReadOnly) ? LegalCorpus::inflate(file.readAll()) : std::nullopt;
    }();
    ASSERT_TRUE(json) << "the built-in corpus is missing or does not inflate";
    const LegalCorpusFile corpus = LegalCorpusFile::decode(*json);
    // Reader and writer agree byte for byte on the whole corpus.
    EXPECT_TRUE(corpus.encode() == *json);
    // Made as a file of parts, one per law, so that its laws are inflated side by side.
    const std::optional<LegalCorpusFormat::Inflated> parts = [] {
        QFile file(LegalCorpus::builtInCorpusPath());
        return file.open(QIODevice::ReadOnly) ? LegalCorpusFormat::inflateWithParts(file.readAll()) : std::nullopt;
    }();
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->partEnds.size(), corpus.laws.size() + 2);
    const std::optional<LegalManifest> manifest = LegalManifest::bundled();
    ASSERT_TRUE(manifest);
    ASSERT_EQ(manifest->laws.size(), 26);

    QStringList corpusLaws;
    for (const LegalLaw &law : corpus.laws)
        corpusLaws.append(law.abbr);
    QStringList filled;
    for (const LegalManifestEntry &entry : manifest->laws) {
        if (entry.sectionCount > 0)
            filled.append(entry.abbr);
    }
    // Without the law documents the corpus is empty and so are the manifest's states.
    EXPECT_EQ(corpusLaws, filled);
    for (const LegalLaw &law : corpus.laws) {
        const auto entry = std::find_if(manifest->laws.begin(), manifest->laws.end(),
                                        [&law](const LegalManifestEntry &e) { return e.abbr == law.abbr; });
        ASSERT_NE(entry, manifest->laws.end());
        EXPECT_EQ(entry->sectionCount, law.sections.size());
        EXPECT_EQ(entry->builddate, law.builddate);
        EXPECT_EQ(entry->slug, law.slug);
        EXPECT_EQ(entry->source, law.source);
        EXPECT_EQ(entry->tier, law.tier);
    }
}

TEST(BuiltInCorpus, TheSharedCorpusServesLookupsAndInsertCommands)
{
    LegalCorpus &corpus = LegalCorpus::shared();
    ASSERT_TRUE(corpus.loadIfNeeded());
    if (!corpus.section(QStringLiteral("1814"), QStringLiteral("BGB")))
        GTEST_SKIP() << "the built-in corpus was made without the law documents";
    const QString inserted = SpokenLawReference::process(QStringLiteral("füge paragraph 1814 absatz 2 bgb ein"));
    EXPECT_EQ(inserted, QStringLiteral("§ 1814 Abs. 2 BGB – Voraussetzungen\n"
                                       "(2) Gegen den freien Willen des Volljährigen darf ein Betreuer nicht bestellt werden."));
    EXPECT_EQ(SpokenLawReference::process(QStringLiteral("nach paragraph 53 sgb zwölf.")), QStringLiteral("nach § 53 SGB XII."));
    EXPECT_TRUE(corpus.section(QStringLiteral("19"), QStringLiteral("SGB XII")));
    const QList<LegalHit> hits = corpus.search(QStringLiteral("§ 1814 BGB"));
    ASSERT_FALSE(hits.isEmpty());
    EXPECT_EQ(hits.front().id(), QStringLiteral("BGB-1814"));
    EXPECT_TRUE(hits.front().section.priority);
}
