#include "app/DictationHistory.h"
#include "app/DictationIndexCodec.h"
#include "app/Notifier.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/FakeNotifications.h"

#include "support/LogReader.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <ctime>
#include <limits>

namespace {


void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QString upperId(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

class DictationHistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        LogReader::clear();
    }

    QString tempPath() const { return m_dir.path(); }
    QString folder() const { return m_dir.path() + QStringLiteral("/Quillmar"); }
    QString index() const { return folder() + QStringLiteral("/Verlauf.json"); }
    QString recording(const QByteArray &bytes = QByteArrayLiteral("caff-bytes"))
    {
        const QString path = m_dir.path() + QStringLiteral("/tmp-") + QString::number(++m_recordings) + QStringLiteral(".caf");
        writeFile(path, bytes);
        return path;
    }
    std::unique_ptr<DictationHistory> open() { return std::make_unique<DictationHistory>(folder(), clock); }

    FakeClock clock{QDateTime(QDate(2026, 3, 5), QTime(9, 7, 1, 250))};

private:
    QTemporaryDir m_dir;
    int m_recordings = 0;
};

} // namespace

TEST_F(DictationHistoryTest, IndexIsPrettyJsonNewestFirstWithWholeSecondUtcDates)
{
    auto history = open();
    history->record(QStringLiteral("Erster \"Text\"\nmit Umlaut ä"), QStringLiteral("Kate"), QStringLiteral("PocketSphinx"));
    clock.advance(std::chrono::seconds(61));
    history->record(QStringLiteral("Zweiter"), QStringLiteral("Mail"), QStringLiteral("PocketSphinx"), recording());

    const QList<DictationEntry> entries = history->entries();
    ASSERT_EQ(entries.size(), 2);
    const auto date = [](const DictationEntry &e) { return e.date.toUTC().toString(Qt::ISODate); };
    const QString expected = QStringLiteral("[\n"
                                            "  {\n"
                                            "    \"id\" : \"%1\",\n"
                                            "    \"date\" : \"%2\",\n"
                                            "    \"text\" : \"Zweiter\",\n"
                                            "    \"appName\" : \"Mail\",\n"
                                            "    \"engine\" : \"PocketSphinx\",\n"
                                            "    \"audioFileName\" : \"%3\",\n"
                                            "    \"wordCount\" : 1\n"
                                            "  },\n"
                                            "  {\n"
                                            "    \"id\" : \"%4\",\n"
                                            "    \"date\" : \"%5\",\n"
                                            "    \"text\" : \"Erster \\\"Text\\\"\\nmit Umlaut ä\",\n"
                                            "    \"appName\" : \"Kate\",\n"
                                            "    \"engine\" : \"PocketSphinx\",\n"
                                            "    \"wordCount\" : 5\n"
                                            "  }\n"
                                            "]\n")
                                 .arg(upperId(entries[0].id), date(entries[0]), *entries[0].audioFileName,
                                      upperId(entries[1].id), date(entries[1]));
    history->flush();
    EXPECT_EQ(QString::fromUtf8(TestSupport::readFile(index())), expected);
    EXPECT_TRUE(date(entries[1]).endsWith(u'Z'));

    // A reload gives the same entries, with the fraction of a second gone.
    auto reloaded = open();
    ASSERT_EQ(reloaded->entries().size(), 2);
    for (int i = 0; i < 2; ++i) {
        DictationEntry e = entries[i];
        e.date = e.date.addMSecs(-e.date.time().msec());
        EXPECT_EQ(reloaded->entries()[i], e) << i;
    }
}

TEST_F(DictationHistoryTest, ReadingTheIndex)
{
    const QByteArray good = R"({"wordCount":2,"engine":"E","appName":"A","text":"x y","date":"2026-03-01T08:05:31Z",
                               "id":"0f8fad5b-d9cb-469f-a165-70867728950e","extra":true})";
    const struct {
        const char *name;
        QByteArray json;
        int entries; // -1: does not decode
    } cases[] = {
        {"any key order, lower-case id, extra keys, no audio", "[" + good + "]", 1},
        {"empty array", "[]", 0},
        {"the all-zero id", R"([{"id":"00000000-0000-0000-0000-000000000000","date":"2026-03-01T08:05:31Z",
                                "text":"x","appName":"A","engine":"E","wordCount":1}])", 1},
        {"fraction of a second", R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","date":"2026-03-01T08:05:31.5Z",
                                     "text":"x","appName":"A","engine":"E","wordCount":1}])", -1},
        {"another date form", R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","date":"01.03.2026 08:05",
                                   "text":"x","appName":"A","engine":"E","wordCount":1}])", -1},
        {"missing wordCount", R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","date":"2026-03-01T08:05:31Z",
                                   "text":"x","appName":"A","engine":"E"}])", -1},
        {"audio name of another type", R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","date":"2026-03-01T08:05:31Z",
                                            "text":"x","appName":"A","engine":"E","wordCount":1,"audioFileName":3}])", -1},
        {"id in braces", R"([{"id":"{0F8FAD5B-D9CB-469F-A165-70867728950E}","date":"2026-03-01T08:05:31Z",
                              "text":"x","appName":"A","engine":"E","wordCount":1}])", -1},
        {"not an array", R"({"id":"x"})", -1},
        {"not JSON", "Verlauf", -1},
    };
    for (const auto &c : cases) {
        QDir(folder()).removeRecursively();
        writeFile(index(), c.json);
        auto history = open();
        EXPECT_EQ(history->entries().size(), std::max(c.entries, 0)) << c.name;
        EXPECT_EQ(QFileInfo::exists(index() + QStringLiteral(".defekt")), c.entries < 0) << c.name;
    }
    QDir(folder()).removeRecursively();
    writeFile(index(), "[" + good + "]");
    const DictationEntry e = open()->entries().value(0);
    EXPECT_EQ(e.id, QUuid::fromString(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E")));
    EXPECT_EQ(e.date, QDateTime(QDate(2026, 3, 1), QTime(8, 5, 31), Qt::UTC));
    EXPECT_EQ(e.text, QStringLiteral("x y"));
    EXPECT_FALSE(e.audioFileName.has_value());
    EXPECT_EQ(e.wordCount, 2);
}

// The index is the user's to edit: word counts that each read fine must not overflow their sum.
TEST_F(DictationHistoryTest, TotalWordsSaturates)
{
    constexpr int kEntries = 1100;
    constexpr double kLargestCount = 9.0e15;
    QJsonArray array;
    for (int i = 0; i < kEntries; ++i) {
        array.append(QJsonObject{{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                 {QStringLiteral("date"), QStringLiteral("2026-03-01T08:05:31Z")},
                                 {QStringLiteral("text"), QStringLiteral("x")},
                                 {QStringLiteral("appName"), QStringLiteral("A")},
                                 {QStringLiteral("engine"), QStringLiteral("E")},
                                 {QStringLiteral("wordCount"), kLargestCount}});
    }
    writeFile(index(), QJsonDocument(array).toJson());
    const auto history = open();
    ASSERT_EQ(history->entries().size(), kEntries);
    EXPECT_EQ(history->totalWords(), std::numeric_limits<qint64>::max());
}

// An index that does not decode must not be replaced by an empty history on the next save.
TEST_F(DictationHistoryTest, UndecodableIndexIsSetAsideNotOverwritten)
{
    const QByteArray broken = R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","date":"2026-03-01T08:05:31.250Z"}])";
    writeFile(index(), broken);
    writeFile(index() + QStringLiteral(".defekt"), "older broken copy");
    {
        auto history = open();
        EXPECT_TRUE(history->entries().isEmpty());
        history->record(QStringLiteral("neu"), QStringLiteral("A"), QStringLiteral("E"));
    }
    EXPECT_EQ(TestSupport::readFile(index() + QStringLiteral(".defekt")), "older broken copy");
    EXPECT_EQ(TestSupport::readFile(index() + QStringLiteral(".defekt.2")), broken);
    EXPECT_EQ(open()->entries().size(), 1);
    const QStringList lines = LogReader::messages(QStringLiteral("history"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("Verlauf.json.defekt.2"))) << lines[0].toStdString();
}

TEST_F(DictationHistoryTest, RecordKeepsTextCountsWordsAndCopiesTheRecording)
{
    auto history = open();
    const QString source = recording(QByteArray("caff\0\1\2", 7));
    history->record(QStringLiteral(" \n\t "), QStringLiteral("A"), QStringLiteral("E"), source);
    EXPECT_TRUE(history->entries().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(history->audioDirectory()));
    EXPECT_FALSE(QFileInfo::exists(index()));

    history->record(QStringLiteral(" a  b\nc "), QStringLiteral("Kate"), QStringLiteral("E"), source);
    ASSERT_EQ(history->entries().size(), 1);
    const DictationEntry e = history->entries()[0];
    EXPECT_EQ(e.text, QStringLiteral(" a  b\nc "));
    EXPECT_EQ(e.wordCount, 3);
    EXPECT_EQ(e.date, clock.now());
    ASSERT_TRUE(e.audioFileName.has_value());
    static const QRegularExpression name(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.caf$"));
    EXPECT_TRUE(name.match(*e.audioFileName).hasMatch()) << e.audioFileName->toStdString();
    EXPECT_TRUE(QFileInfo::exists(source)) << "copied, not moved";
    ASSERT_TRUE(history->existingAudioPath(e).has_value());
    EXPECT_EQ(TestSupport::readFile(*history->existingAudioPath(e)), TestSupport::readFile(source));
    EXPECT_EQ(QDir(history->audioDirectory()).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(history->totalWords(), 3);

    history->record(QStringLiteral("ohne Aufnahme"), QStringLiteral("A"), QStringLiteral("E"),
                    tempPath() + QStringLiteral("/gibt-es-nicht.caf"));
    EXPECT_FALSE(history->entries()[0].audioFileName.has_value());
    const QStringList lines = LogReader::messages(QStringLiteral("history"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Aufnahme nicht gesichert: "))) << lines[0].toStdString();
    EXPECT_EQ(history->totalWords(), 5);
}

TEST_F(DictationHistoryTest, PruningByAgeRemovesEntriesWithTheirRecordings)
{
    const QDateTime now = clock.now();
    const auto entryAt = [](const QString &id, const QDateTime &date, const char *audio) {
        QJsonObject o{{"id", id}, {"date", date.toUTC().toString(Qt::ISODate)}, {"text", "alt"},
                      {"appName", "A"}, {"engine", "E"}, {"wordCount", 1}};
        if (audio)
            o.insert("audioFileName", QString::fromUtf8(audio));
        return o;
    };
    const QDateTime cutoff = now.addDays(-30);
    const QDateTime wholeCutoff = cutoff.addMSecs(-cutoff.time().msec());
    const QJsonArray array{
        entryAt("11111111-1111-1111-1111-111111111111", wholeCutoff.addSecs(1), nullptr),
        entryAt("22222222-2222-2222-2222-222222222222", wholeCutoff.addSecs(-1), "ALT.caf"),
    };
    const auto prepare = [&] {
        QDir(folder()).removeRecursively();
        writeFile(index(), QJsonDocument(array).toJson());
        writeFile(folder() + QStringLiteral("/Aufnahmen/ALT.caf"), "x");
        LogReader::clear();
    };

    prepare();
    {
        auto history = open();
        EXPECT_EQ(history->entries().size(), 2) << "nothing is pruned at loading";
        history->setRetentionDays(0);
        history->record(QStringLiteral("neu"), QStringLiteral("A"), QStringLiteral("E"));
        EXPECT_EQ(history->entries().size(), 3) << "0 keeps everything";
        EXPECT_TRUE(LogReader::messages(QStringLiteral("history")).isEmpty());
    }

    prepare();
    {
        auto history = open();
        history->record(QStringLiteral("neu"), QStringLiteral("A"), QStringLiteral("E"));
        ASSERT_EQ(history->entries().size(), 2);
        EXPECT_EQ(history->entries()[1].id, QUuid::fromString(QStringLiteral("11111111-1111-1111-1111-111111111111")));
        EXPECT_FALSE(QFileInfo::exists(folder() + QStringLiteral("/Aufnahmen/ALT.caf")));
        EXPECT_EQ(LogReader::messages(QStringLiteral("history")),
                  QStringList{QStringLiteral("1 abgelaufene Einträge entfernt.")});
        history->flush();
        EXPECT_EQ(open()->entries().size(), 2) << "the pruned list was saved";

        // Assigning the same value again still prunes, once the younger entry has aged too.
        clock.advance(std::chrono::seconds(2));
        history->setRetentionDays(30);
        EXPECT_EQ(history->entries().size(), 1);
    }
}

TEST_F(DictationHistoryTest, SearchMatchesTextOrAppNameIgnoringOnlyLetterCase)
{
    auto history = open();
    history->record(QStringLiteral("Termin beim Betreuungsgericht"), QStringLiteral("Kate"), QStringLiteral("E"));
    history->record(QStringLiteral("Brief an Frau Müller"), QStringLiteral("Thunderbird"), QStringLiteral("E"));
    history->record(QStringLiteral("Notiz"), QStringLiteral("Kate"), QStringLiteral("E"));
    const auto texts = [&](const QString &query) {
        QStringList out;
        for (const DictationEntry &e : history->search(query))
            out << e.text;
        return out;
    };
    const struct {
        QString query;
        QStringList expected;
    } cases[] = {
        {QStringLiteral("  "), {QStringLiteral("Notiz"), QStringLiteral("Brief an Frau Müller"), QStringLiteral("Termin beim Betreuungsgericht")}},
        {QStringLiteral("BETREUUNG"), {QStringLiteral("Termin beim Betreuungsgericht")}},
        {QStringLiteral(" kate\n"), {QStringLiteral("Notiz"), QStringLiteral("Termin beim Betreuungsgericht")}},
        {QStringLiteral("muller"), {}},
        {QStringLiteral("MÜLLER"), {QStringLiteral("Brief an Frau Müller")}},
        {QStringLiteral("Mu\u0308ller"), {QStringLiteral("Brief an Frau Müller")}},
        {QStringLiteral("Zebra"), {}},
        {QStringLiteral("gericht Kate"), {}},
        {QStringLiteral("ẞ"), {}},
    };
    for (int round = 0; round < 2; ++round) {
        for (const auto &c : cases)
            EXPECT_EQ(texts(c.query), c.expected) << c.query.toStdString() << " round " << round;
    }
    // A new entry and a deleted one are seen by the next search.
    history->record(QStringLiteral("Straße"), QStringLiteral("Kate"), QStringLiteral("E"));
    EXPECT_EQ(texts(QStringLiteral("STRAẞE")), QStringList{QStringLiteral("Straße")});
    history->deleteEntry(history->entries().first());
    EXPECT_EQ(texts(QStringLiteral("straße")), QStringList());
}

TEST(DictationEntry, PreviewIsOneLineOfAtMostNinetyCharacters)
{
    const QString ninety(90, QLatin1Char('a'));
    const QString decomposed = QString(89, QLatin1Char('b')) + QStringLiteral("u\u0308");
    const struct {
        QString text;
        QString preview;
    } cases[] = {
        {ninety, ninety},
        {ninety + QStringLiteral("b"), ninety + QStringLiteral("…")},
        {QStringLiteral("eins\nzwei\n"), QStringLiteral("eins zwei ")},
        {decomposed, decomposed},
        {decomposed + QStringLiteral("c"), decomposed + QStringLiteral("…")},
        {QString(), QString()},
    };
    for (const auto &c : cases) {
        DictationEntry e;
        e.text = c.text;
        EXPECT_EQ(e.preview(), c.preview) << c.text.toStdString();
    }
}

TEST_F(DictationHistoryTest, DeletingRemovesEntriesTheirRecordingsAndSaves)
{
    auto history = open();
    history->record(QStringLiteral("eins"), QStringLiteral("A"), QStringLiteral("E"), recording());
    history->record(QStringLiteral("zwei"), QStringLiteral("A"), QStringLiteral("E"), recording());
    history->record(QStringLiteral("drei"), QStringLiteral("A"), QStringLiteral("E"));
    const QString stray = history->audioDirectory() + QStringLiteral("/fremd.caf");
    writeFile(stray, "x");

    int published = 0;
    auto sub = history->entries.subscribeToChanges([&](const QList<DictationEntry> &) { ++published; });
    const DictationEntry two = history->entries()[1];
    const QString twoAudio = *history->existingAudioPath(two);
    history->deleteEntry(two);
    EXPECT_EQ(published, 1);
    EXPECT_FALSE(QFileInfo::exists(twoAudio));
    EXPECT_FALSE(history->existingAudioPath(two).has_value());
    history->flush();
    EXPECT_EQ(open()->entries().size(), 2);

    history->deleteAll();
    EXPECT_TRUE(history->entries().isEmpty());
    history->flush();
    EXPECT_EQ(QJsonDocument::fromJson(TestSupport::readFile(index())).array().size(), 0);
    EXPECT_TRUE(QJsonDocument::fromJson(TestSupport::readFile(index())).isArray());
    EXPECT_EQ(QDir(history->audioDirectory()).entryList(QDir::Files), QStringList{QStringLiteral("fremd.caf")});
    EXPECT_EQ(LogReader::messages(QStringLiteral("history")), QStringList{QStringLiteral("Verlauf vollständig gelöscht.")});
    EXPECT_EQ(history->totalWords(), 0);
}

// The index can be edited by hand: a recording name must not reach files outside "Aufnahmen".
TEST_F(DictationHistoryTest, RecordingNamesNeverLeaveTheRecordingsFolder)
{
    const QString outside = folder() + QStringLiteral("/wichtig.txt");
    writeFile(outside, "bleibt");
    writeFile(index(), R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","date":"2026-03-01T08:05:31Z",
                           "text":"x","appName":"A","engine":"E","wordCount":1,"audioFileName":"../wichtig.txt"}])");
    auto history = open();
    ASSERT_EQ(history->entries().size(), 1);
    EXPECT_FALSE(history->existingAudioPath(history->entries()[0]).has_value());
    history->deleteAll();
    EXPECT_EQ(TestSupport::readFile(outside), "bleibt");
}

TEST_F(DictationHistoryTest, FolderAndStorageDescription)
{
    auto history = open();
    EXPECT_TRUE(QFileInfo(folder()).isDir()) << "made at construction";
    EXPECT_EQ(history->storageDescription(), folder());
    EXPECT_EQ(history->indexPath(), index());
    EXPECT_EQ(history->retentionDays(), 30);
    EXPECT_EQ(DictationHistory().indexPath(), TestSupport::homeFolder() + QStringLiteral("/.local/share/Quillmar/Verlauf.json"));
}

namespace {

// Points the process's local time zone elsewhere for one test.
class LocalTimeZone {
public:
    explicit LocalTimeZone(const char *zone) : m_old(qgetenv("TZ")), m_hadOld(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        ::tzset();
    }
    ~LocalTimeZone()
    {
        if (m_hadOld)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        ::tzset();
    }

private:
    QByteArray m_old;
    bool m_hadOld;
};

} // namespace

// Retention counts calendar days: across the change to summer time the cut-off keeps the clock time.
TEST_F(DictationHistoryTest, RetentionCountsCalendarDaysAcrossDaylightSavingTime)
{
    LocalTimeZone berlin("Europe/Berlin");
    if (QDateTime(QDate(2026, 7, 1), QTime(12, 0)).offsetFromUtc() != 7200)
        GTEST_SKIP() << "no time zone data for Europe/Berlin";
    clock.setNow(QDateTime(QDate(2026, 4, 10), QTime(9, 0)));
    const auto entry = [](const char *id, const QTime &localTime) {
        return QJsonObject{{"id", id}, {"date", QDateTime(QDate(2026, 3, 11), localTime).toUTC().toString(Qt::ISODate)},
                           {"text", "alt"}, {"appName", "A"}, {"engine", "E"}, {"wordCount", 1}};
    };
    writeFile(index(), QJsonDocument(QJsonArray{entry("11111111-1111-1111-1111-111111111111", QTime(9, 30)),
                                                entry("22222222-2222-2222-2222-222222222222", QTime(8, 30))})
                           .toJson());
    auto history = open();
    history->setRetentionDays(30);
    ASSERT_EQ(history->entries().size(), 1);
    EXPECT_EQ(history->entries()[0].id, QUuid::fromString(QStringLiteral("11111111-1111-1111-1111-111111111111")));
}

namespace {

DictationEntry entryNumber(int n, const QDateTime &date)
{
    return {QUuid::createUuid(), date.addSecs(-n), QStringLiteral("Diktat Nummer %1").arg(n), QStringLiteral("Kate"),
            QStringLiteral("PocketSphinx"), std::nullopt, 3};
}

} // namespace

TEST_F(DictationHistoryTest, DamagedIndexKeepsEveryIntactEntryAndSaysHowManyWereLost)
{
    QList<DictationEntry> stored;
    for (int n = 0; n < 5; ++n)
        stored.append(entryNumber(n, QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC)));
    const QByteArray whole = DictationIndexCodec::encode(stored);
    // Where the third entry's object begins.
    const qsizetype third = whole.lastIndexOf("  {", whole.indexOf(upperId(stored[2].id).toUtf8()));
    const QByteArray count = QByteArrayLiteral("\"wordCount\" : 3");
    const QByteArray withBadEntry = whole.left(whole.indexOf(count)) + "\"wordCount\" : \"drei\""
        + whole.mid(whole.indexOf(count) + count.size());
    const struct {
        const char *name;
        QByteArray bytes;
        int firstKept;
        int kept;
        const char *told;
    } cases[] = {
        {"cut in the middle of the third entry", whole.left(third + 40), 0, 2, "mindestens 1 Eintrag ging verloren"},
        {"cut right after the fourth entry", whole.left(whole.lastIndexOf("  {")), 0, 4, "weitere können fehlen"},
        {"the first entry's count of the wrong type", withBadEntry, 1, 4, "mindestens 1 Eintrag ging verloren"},
        {"cut inside the array's first entry", whole.left(20), 0, 0, "mindestens 1 Eintrag ging verloren"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder()).removeRecursively();
        writeFile(index(), c.bytes);
        FakeNotifications notifications;
        Notifier notifier{notifications};
        {
            DictationHistory history(folder(), clock, &notifier);
            ASSERT_EQ(history.entries().size(), c.kept);
            for (int i = 0; i < c.kept; ++i)
                EXPECT_EQ(history.entries()[i], stored[c.firstKept + i]);
            ASSERT_EQ(notifications.posted.size(), 1);
            EXPECT_EQ(notifications.posted[0].title, QStringLiteral("Verlauf beschädigt"));
            EXPECT_TRUE(notifications.posted[0].body.contains(QString::number(c.kept))) << notifications.posted[0].body.toStdString();
            EXPECT_TRUE(notifications.posted[0].body.contains(QString::fromUtf8(c.told))) << notifications.posted[0].body.toStdString();
            EXPECT_TRUE(notifications.posted[0].body.contains(QStringLiteral("Verlauf.json.defekt")));
        }
        // The damaged file stays beside the new one, and the kept entries are saved.
        EXPECT_EQ(TestSupport::readFile(index() + QStringLiteral(".defekt")), c.bytes);
        FakeNotifications again;
        Notifier secondNotifier{again};
        EXPECT_EQ(DictationHistory(folder(), clock, &secondNotifier).entries().size(), c.kept);
        EXPECT_TRUE(again.posted.isEmpty()) << "told once, not at every start";
    }
}

TEST_F(DictationHistoryTest, FullDiskKeepsThePreviousIndexAndTheEntriesAndSavesOnceThereIsRoom)
{
    SmallDisk disk(256 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason();
    const QString here = disk.path() + QStringLiteral("/Quillmar");
    FakeNotifications notifications;
    Notifier notifier{notifications};
    auto history = std::make_unique<DictationHistory>(here, clock, &notifier);
    for (int n = 0; n < 3; ++n)
        history->record(QStringLiteral("Eintrag %1").arg(n), QStringLiteral("Kate"), QStringLiteral("E"));
    history->flush();
    const QByteArray saved = TestSupport::readFile(here + QStringLiteral("/Verlauf.json"));
    ASSERT_FALSE(saved.isEmpty());

    disk.fill();
    const QString longText = QString(20'000, QLatin1Char('w'));
    history->record(longText, QStringLiteral("Kate"), QStringLiteral("E"));
    history->flush();
    history->record(longText + QStringLiteral(" noch einer"), QStringLiteral("Kate"), QStringLiteral("E"));
    history->flush();
    EXPECT_EQ(TestSupport::readFile(here + QStringLiteral("/Verlauf.json")), saved) << "the previous file stays whole";
    EXPECT_EQ(history->entries().size(), 5);
    ASSERT_EQ(notifications.posted.size(), 1) << "told once";
    EXPECT_EQ(notifications.posted[0].title, QStringLiteral("Verlauf nicht gespeichert"));
    EXPECT_TRUE(notifications.posted[0].body.contains(QStringLiteral("Datenträger ist voll")))
        << notifications.posted[0].body.toStdString();
    EXPECT_EQ(QDir(here).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary left behind";

    // A start while the disk is still full reads the previous index whole.
    EXPECT_EQ(DictationHistory(here, clock).entries().size(), 3);

    disk.release();
    history->record(QStringLiteral("nach dem Aufräumen"), QStringLiteral("Kate"), QStringLiteral("E"));
    history->flush();
    EXPECT_EQ(DictationHistory(here, clock).entries().size(), 6);
    EXPECT_TRUE(LogReader::messages(QStringLiteral("history")).contains(QStringLiteral("Verlauf wieder gespeichert.")));
    EXPECT_EQ(notifications.posted.size(), 1);
}

TEST_F(DictationHistoryTest, FilesAndFoldersAreTheUsersAloneWhateverTheUmask)
{
    const mode_t previous = ::umask(0);
    auto history = open();
    history->record(QStringLiteral("Kontostand"), QStringLiteral("Kate"), QStringLiteral("E"), recording());
    history->flush();
    ::umask(previous);
    const struct {
        QString path;
        mode_t mode;
    } expected[] = {
        {folder(), 0700},
        {index(), 0600},
        {history->audioDirectory(), 0700},
        {history->audioDirectory() + QLatin1Char('/') + *history->entries()[0].audioFileName, 0600},
    };
    for (const auto &e : expected) {
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(e.path).constData(), &info), 0) << e.path.toStdString();
        EXPECT_EQ(info.st_mode & 07777, e.mode) << e.path.toStdString();
    }
}
