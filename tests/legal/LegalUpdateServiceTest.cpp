#include "legal/LegalUpdateService.h"

#include "app/AppSettings.h"
#include "legal/LegalCorpus.h"
#include "legal/LegalCorpusStore.h"
#include "platform/core/SettingsDomain.h"
#include "platform/fakes/FakeClock.h"

#include "platform/fakes/MemorySettingsDomain.h"
#include "platform/linux/http/HttpClientLinux.h"
#include "support/FileSizeLimit.h"
#include "support/LegalFixtures.h"
#include "support/PortalServer.h"
#include "support/TestHttpsServer.h"
#include "support/TestSupport.h"
#include "support/ZipBuilder.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTimeZone>
#include <QThreadPool>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

using Stage = LegalUpdateService::Stage;
using Response = PortalServer::Response;
using namespace std::chrono_literals;

void PrintTo(const Stage &stage, std::ostream *os)
{
    static const char *const names[] = {"idle", "checking", "downloading", "applying", "updated", "upToDate", "failed"};
    *os << names[int(stage.kind)] << '(' << stage.law.toStdString() << ' ' << stage.done << '/' << stage.total << ' '
        << stage.renewed.join(QLatin1Char(',')).toStdString() << ' ' << stage.message.toStdString() << ')';
}

namespace {

const QString kOldBgb = QStringLiteral("Mon, 06 Jan 2025 10:00:00 GMT");
const QString kOldFamfg = QStringLiteral("Tue, 07 Jan 2025 10:00:00 GMT");
const QString kNew = QStringLiteral("Fri, 14 Mar 2025 08:00:00 GMT");
const QString kCorpusStamp = QStringLiteral("2025-01-08T12:00:00Z");
const QDateTime kNow(QDate(2026, 3, 5), QTime(9, 7), Qt::UTC);

// Enough for the local server; the time-out cases use their own short ones.
constexpr LegalUpdateService::Timeouts kPatient{10s, 10s};
constexpr LegalUpdateService::Timeouts kImpatient{800ms, 800ms};
constexpr auto kCheckDeadline = 20s;

QByteArray bytes(const QString &text)
{
    return text.toUtf8();
}

// One law document in the portal's format; no name leaves out the long title.
QByteArray lawXml(const QByteArray &abbr, const QByteArray &name, const QList<QByteArray> &labels,
                  const QByteArray &text = "Neu")
{
    const auto norm = [](const QByteArray &attributes, const QByteArray &metadata, const QByteArray &content) {
        return "<norm" + attributes + "><metadaten>" + metadata + "</metadaten><textdaten><text format=\"XML\"><Content>"
            + content + "</Content></text></textdaten></norm>";
    };
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><dokumente builddate=\"20250314080000\">";
    xml += norm(" builddate=\"20250314080000\"",
                "<jurabk>" + abbr + "</jurabk>" + (name.isEmpty() ? QByteArray() : "<langue>" + name + "</langue>")
                    + "<standangabe><standtyp>Stand</standtyp><standkommentar>zuletzt geändert 2025</standkommentar>"
                      "</standangabe>",
                "<P/>");
    for (const QByteArray &label : labels)
        xml += norm({}, "<jurabk>" + abbr + "</jurabk><enbez>" + label + "</enbez><titel format=\"XML\">Titel</titel>",
                    "<P>" + text + " " + label + "</P>");
    return xml + "</dokumente>";
}

QByteArray zipOf(const QByteArray &xml)
{
    return ZipBuilder().add({QStringLiteral("BJNR000010001.xml"), xml, 8}).build();
}

Response head(const QString &lastModified)
{
    return {200, {{"Last-Modified", bytes(lastModified)}}, {}, false};
}

Response archive(const QByteArray &body, const QString &lastModified = kNew)
{
    Response r{200, {}, body, false};
    if (!lastModified.isEmpty())
        r.headers << PortalServer::Header("Last-Modified", bytes(lastModified));
    return r;
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::optional<LegalCorpusFile> corpusOnDisk()
{
    const auto json = LegalCorpus::inflate(readBytes(LegalCorpusStore::updatedCorpusPath()));
    if (!json)
        return std::nullopt;
    return LegalCorpusFile::decode(*json);
}

QString temporaryCorpusPath()
{
    return LegalCorpusStore::updatedCorpusPath() + QStringLiteral(".neu");
}

// The messages of the update service's log lines, in order.
QStringList gesetzeLog()
{
    QStringList messages;
    const QString marker = QStringLiteral("  [gesetze] ");
    for (const QString &line : LegalFixtures::logText().split(QLatin1Char('\n'))) {
        const qsizetype at = line.indexOf(marker);
        if (at >= 0)
            messages << line.mid(at + marker.size());
    }
    return messages;
}

LegalManifestEntry entry(const QString &abbr, const QString &source, const QString &lastModified, qint64 sections)
{
    LegalManifestEntry e;
    e.abbr = abbr;
    e.slug = abbr.toLower();
    e.source = source;
    e.tier = 2;
    e.priorityRanges = {{1, 1}};
    e.builddate = QStringLiteral("20250101000000");
    e.stand = QStringLiteral("alt");
    e.lastModified = lastModified;
    e.sectionCount = sections;
    e.sha256 = QStringLiteral("unverändert");
    return e;
}

// Everything one check touches: settings, clock, corpus, the portal and the folder's two files.
struct World {
    MemorySettingsDomain domain;
    AppSettings settings{domain};
    FakeClock clock{kNow};
    LegalCorpus corpus{LegalCorpus::standardLocations()};
    PortalServer portal;
    HttpClientLinux http;
    LegalManifest manifest;
    LegalCorpusFile corpusFile;
    std::unique_ptr<LegalUpdateService> service;

    World()
    {
        manifest.generated = QStringLiteral("2025-01-08");
        manifest.laws = {entry(QStringLiteral("BGB"), portal.url(QStringLiteral("/bgb.zip")), kOldBgb, 2),
                         entry(QStringLiteral("FamFG"), portal.url(QStringLiteral("/famfg.zip")), kOldFamfg, 1)};
        corpusFile.generated = kCorpusStamp;
        corpusFile.laws = {LegalFixtures::law(QStringLiteral("BGB"), {LegalFixtures::section(QStringLiteral("1"), {}, QStringLiteral("Alt 1")),
                                                                       LegalFixtures::section(QStringLiteral("2"))}),
                           LegalFixtures::law(QStringLiteral("FamFG"), {LegalFixtures::section(QStringLiteral("1"))})};
    }

    // Writes the folder's files, as an earlier update left them, and makes the service.
    void install(LegalUpdateService::Timeouts timeouts = kPatient)
    {
        QDir(LegalCorpusStore::directory()).removeRecursively();
        LegalCorpusStore::prepareDirectory();
        LegalFixtures::writeCorpus(LegalCorpusStore::updatedCorpusPath(), corpusFile);
        LegalFixtures::writeFile(LegalCorpusStore::updatedManifestPath(), manifest.encode());
        LegalFixtures::clearLog();
        service = std::make_unique<LegalUpdateService>(settings, http, clock, corpus, timeouts);
    }

    // Runs one check to its end and returns the stages it went through.
    std::vector<Stage> check(bool userInitiated = true)
    {
        std::vector<Stage> stages;
        const Subscription subscription = service->stage.subscribeToChanges([&](const Stage &s) { stages.push_back(s); });
        if (userInitiated)
            service->checkNow();
        else
            service->checkIfDue();
        EXPECT_TRUE(TestSupport::waitUntil([&] { return !service->isRunning(); }, kCheckDeadline));
        return stages;
    }

    void serveUnchanged()
    {
        portal.serve("HEAD", "/bgb.zip", head(kOldBgb));
        portal.serve("HEAD", "/famfg.zip", head(kOldFamfg));
    }
};

std::vector<Stage> askedTwoLaws(std::vector<Stage> tail)
{
    std::vector<Stage> all{Stage::checking(0, 2), Stage::checking(0, 2), Stage::checking(1, 2)};
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
}

class LegalUpdateServiceTest : public ::testing::Test {
protected:
    void TearDown() override { QDir(LegalCorpusStore::directory()).removeRecursively(); }
};


} // namespace

TEST_F(LegalUpdateServiceTest, LawsWithoutANewVersionAreNotDownloaded)
{
    struct Case {
        const char *what;
        Response bgb, famfg;
        bool userInitiated;
        Stage end;
    };
    const Response serverError{503, {}, "<html>Wartung</html>", false};
    const Response badRequest{400, {}, {}, false};
    const Response noHeader{200, {}, {}, false};
    const Case cases[] = {
        {"same values, asked by the user", head(kOldBgb), head(kOldFamfg), true, Stage::upToDate()},
        {"same values, automatic", head(kOldBgb), head(kOldFamfg), false, Stage::idle()},
        {"no Last-Modified header", noHeader, noHeader, true, Stage::upToDate()},
        {"empty Last-Modified header", head(QString()), head(QString()), true, Stage::upToDate()},
        {"a server error status is still an answer", serverError, serverError, true, Stage::upToDate()},
        {"so is a refused request", badRequest, badRequest, true, Stage::upToDate()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        w.portal.serve("HEAD", "/bgb.zip", c.bgb);
        w.portal.serve("HEAD", "/famfg.zip", c.famfg);
        w.install();
        const QByteArray corpusBefore = readBytes(LegalCorpusStore::updatedCorpusPath());
        const QByteArray manifestBefore = readBytes(LegalCorpusStore::updatedManifestPath());

        EXPECT_EQ(w.check(c.userInitiated), askedTwoLaws({c.end}));
        EXPECT_EQ(gesetzeLog(), QStringList({QStringLiteral("Prüfe 2 Gesetze auf neue Fassungen…"),
                                             QStringLiteral("Alle Gesetzesstände aktuell.")}));
        EXPECT_EQ(w.settings.lawsLastChecked(), kNow);
        EXPECT_EQ(w.portal.count("HEAD"), 2);
        EXPECT_EQ(w.portal.count("GET"), 0);
        EXPECT_EQ(readBytes(LegalCorpusStore::updatedCorpusPath()), corpusBefore);
        EXPECT_EQ(readBytes(LegalCorpusStore::updatedManifestPath()), manifestBefore);
        EXPECT_EQ(w.service->laws(), w.manifest.laws);
    }
}

TEST_F(LegalUpdateServiceTest, ChangedLawReplacesItsOldVersionInCorpusManifestAndMemory)
{
    World w;
    w.portal.serve("HEAD", "/bgb.zip", head(kNew));
    w.portal.serve("HEAD", "/famfg.zip", head(kOldFamfg));
    w.portal.serve("GET", "/bgb.zip", archive(zipOf(lawXml("BGB", "Bürgerliches Gesetzbuch", {"§ 1", "§ 2", "§ 3"}))));
    w.install();

    EXPECT_EQ(w.check(), askedTwoLaws({Stage::downloading(QStringLiteral("BGB"), 0, 1), Stage::applying(),
                                       Stage::updated({QStringLiteral("BGB")})}));
    EXPECT_EQ(gesetzeLog(), QStringList({QStringLiteral("Prüfe 2 Gesetze auf neue Fassungen…"),
                                         QStringLiteral("BGB: neue Fassung (") + kNew + QStringLiteral(")."),
                                         QStringLiteral("BGB erneuert: 3 Paragraphen."),
                                         QStringLiteral("Aktualisiert: BGB")}));

    // Requests: one at a time, in manifest order, with our User-Agent and nothing conditional.
    ASSERT_EQ(w.portal.requests().size(), 3);
    const char *const expected[][2] = {{"HEAD", "/bgb.zip"}, {"HEAD", "/famfg.zip"}, {"GET", "/bgb.zip"}};
    for (int i = 0; i < 3; ++i) {
        const PortalServer::Request &r = w.portal.requests()[i];
        EXPECT_EQ(r.method, expected[i][0]);
        EXPECT_EQ(r.path, expected[i][1]);
        EXPECT_EQ(r.header("User-Agent"), QByteArray("Quillmar/" QUILLMAR_VERSION));
        EXPECT_EQ(r.header("If-Modified-Since"), QByteArray());
        EXPECT_EQ(r.header("If-None-Match"), QByteArray());
    }

    const auto written = corpusOnDisk();
    ASSERT_TRUE(written);
    EXPECT_EQ(written->generated, kCorpusStamp);
    ASSERT_EQ(written->laws.size(), 2);
    const LegalLaw &bgb = written->laws[0];
    EXPECT_EQ(bgb.abbr, QStringLiteral("BGB"));
    EXPECT_EQ(bgb.name, QStringLiteral("Bürgerliches Gesetzbuch"));
    EXPECT_EQ(bgb.tier, 2);
    EXPECT_EQ(bgb.slug, QStringLiteral("bgb"));
    EXPECT_EQ(bgb.source, w.manifest.laws[0].source);
    EXPECT_EQ(bgb.stand, QStringLiteral("zuletzt geändert 2025"));
    EXPECT_EQ(bgb.builddate, QStringLiteral("20250314080000"));
    ASSERT_EQ(bgb.sections.size(), 3);
    EXPECT_TRUE(bgb.sections[0].priority) << "the manifest's range 1–1";
    EXPECT_FALSE(bgb.sections[1].priority);
    EXPECT_EQ(written->laws[1], w.corpusFile.laws[1]);

    const auto manifest = LegalManifest::read(LegalCorpusStore::updatedManifestPath());
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->generated, QStringLiteral("2026-03-05"));
    LegalManifestEntry renewed = w.manifest.laws[0];
    renewed.builddate = QStringLiteral("20250314080000");
    renewed.stand = QStringLiteral("zuletzt geändert 2025");
    renewed.lastModified = kNew;
    renewed.sectionCount = 3;
    EXPECT_EQ(manifest->laws, QList<LegalManifestEntry>({renewed, w.manifest.laws[1]}));
    EXPECT_EQ(w.service->laws(), manifest->laws);

    EXPECT_EQ(w.corpus.section(QStringLiteral("3"), QStringLiteral("BGB")).value_or(LegalSection()).text,
              QStringLiteral("Neu § 3"));
    EXPECT_EQ(w.settings.lawsLastChecked(), kNow);
    EXPECT_FALSE(QFile::exists(temporaryCorpusPath()));

    // The stored value now matches the portal's: the next check finds nothing new.
    LegalFixtures::clearLog();
    EXPECT_EQ(w.check(), askedTwoLaws({Stage::upToDate()}));
    EXPECT_EQ(w.portal.count("GET"), 1);
}

TEST_F(LegalUpdateServiceTest, NewLawIsAppendedUnderItsAbbreviationAndKeepsItsStoredStampWithoutHeader)
{
    World w;
    w.manifest.laws << entry(QStringLiteral("BtOG"), w.portal.url(QStringLiteral("/btog.zip")), QString(), 0);
    w.serveUnchanged();
    // Header names are compared without regard to case; an empty stored value differs from any.
    w.portal.serve("HEAD", "/btog.zip", {200, {{"last-modified", bytes(kNew)}}, {}, false});
    w.portal.serve("GET", "/btog.zip", archive(zipOf(lawXml("BtOG", {}, {"§ 1"})), QString()));
    w.install();

    const std::vector<Stage> stages = w.check();
    ASSERT_FALSE(stages.empty());
    EXPECT_EQ(stages.back(), Stage::updated({QStringLiteral("BtOG")}));
    const auto written = corpusOnDisk();
    ASSERT_TRUE(written);
    ASSERT_EQ(written->laws.size(), 3);
    EXPECT_EQ(written->laws[2].abbr, QStringLiteral("BtOG"));
    EXPECT_EQ(written->laws[2].name, QStringLiteral("BtOG"));
    const auto manifest = LegalManifest::read(LegalCorpusStore::updatedManifestPath());
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->laws[2].lastModified, QString()) << "the download carried no Last-Modified";
    EXPECT_EQ(manifest->laws[2].sectionCount, 1);
}

TEST_F(LegalUpdateServiceTest, AFailedDownloadKeepsItsLawAndTheOthersAreStillRenewed)
{
    QByteArray brokenDirectory = zipOf(lawXml("BGB", "BGB", {"§ 1"}));
    ZipBuilder::set32(brokenDirectory, ZipBuilder::endRecordOffset(brokenDirectory) + 16, 3);
    // A server that keeps sending is cut off at the limit. It writes only as fast as the program
    // reads, so what it could hand over shows what the program held; socket buffers of both ends
    // and the network's own read buffer lie between the two.
    Response endless = archive({});
    endless.generated = qint64(2) << 30;
    constexpr qint64 kInFlight = qint64(32) << 20;
    struct Case {
        const char *what;
        Response bgb;
        QString logged;
        qint64 servedAtMost = std::numeric_limits<qint64>::max();
    };
    const Case cases[] = {
        {"server error page", {500, {{"Last-Modified", bytes(kNew)}}, "<html>Fehler</html>", false},
         QStringLiteral("Die Antwort ist kein ZIP-Archiv.")},
        {"corrupt archive", archive(brokenDirectory), QStringLiteral("Archiv beschädigt: Zentraleintrag nicht gefunden")},
        {"no XML document inside",
         archive(ZipBuilder().add({QStringLiteral("liesmich.txt"), "nichts", 0}).build()),
         QStringLiteral("Archiv beschädigt: Keine Datei mit der Endung .xml im Archiv")},
        {"a law without sections", archive(zipOf(lawXml("BGB", "BGB", {}))),
         QStringLiteral("BGB enthielt keine Paragraphen.")},
        {"unreadable XML", archive(zipOf("<dokumente><norm>")), QStringLiteral("Gesetzestext nicht lesbar: ")},
        {"an endless answer", endless, QStringLiteral("Die Antwort ist größer als 64 MB."),
         LegalUpdateService::maximumDownloadBytes + kInFlight},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        w.portal.serve("HEAD", "/bgb.zip", head(kNew));
        w.portal.serve("HEAD", "/famfg.zip", head(kNew));
        w.portal.serve("GET", "/bgb.zip", c.bgb);
        w.portal.serve("GET", "/famfg.zip", archive(zipOf(lawXml("FamFG", "FamFG", {"§ 1", "§ 2"}))));
        w.install();

        EXPECT_EQ(w.check(), askedTwoLaws({Stage::downloading(QStringLiteral("BGB"), 0, 2),
                                           Stage::downloading(QStringLiteral("FamFG"), 1, 2), Stage::applying(),
                                           Stage::updated({QStringLiteral("FamFG")})}));
        const QStringList log = gesetzeLog();
        ASSERT_EQ(log.size(), 6);
        EXPECT_TRUE(log[3].startsWith(QStringLiteral("BGB fehlgeschlagen: ") + c.logged)) << log[3].toStdString();
        EXPECT_EQ(log[4], QStringLiteral("FamFG erneuert: 2 Paragraphen."));
        EXPECT_EQ(log[5], QStringLiteral("Aktualisiert: FamFG"));
        EXPECT_LT(w.portal.generatedSent(), c.servedAtMost);

        const auto written = corpusOnDisk();
        ASSERT_TRUE(written);
        EXPECT_EQ(written->laws[0], w.corpusFile.laws[0]);
        EXPECT_EQ(w.service->laws()[0], w.manifest.laws[0]) << "old version and old Last-Modified kept";
        EXPECT_EQ(w.service->laws()[1].lastModified, kNew);
    }
}

TEST_F(LegalUpdateServiceTest, WhenEveryDownloadFailsNothingIsWritten)
{
    World w;
    w.portal.serve("HEAD", "/bgb.zip", head(kNew));
    w.portal.serve("HEAD", "/famfg.zip", head(kOldFamfg));
    w.portal.serve("GET", "/bgb.zip", {404, {}, "Nicht gefunden", false});
    w.install();
    const QByteArray corpusBefore = readBytes(LegalCorpusStore::updatedCorpusPath());
    const QByteArray manifestBefore = readBytes(LegalCorpusStore::updatedManifestPath());

    EXPECT_EQ(w.check(), askedTwoLaws({Stage::downloading(QStringLiteral("BGB"), 0, 1),
                                       Stage::failed(QStringLiteral("Keine der neuen Fassungen ließ sich laden."))}));
    EXPECT_EQ(gesetzeLog().last(), QStringLiteral("BGB fehlgeschlagen: Die Antwort ist kein ZIP-Archiv."));
    EXPECT_EQ(readBytes(LegalCorpusStore::updatedCorpusPath()), corpusBefore);
    EXPECT_EQ(readBytes(LegalCorpusStore::updatedManifestPath()), manifestBefore);
    EXPECT_EQ(w.settings.lawsLastChecked(), kNow) << "the portal answered: the check counts";
    EXPECT_FALSE(w.corpus.isLoaded());
}

TEST_F(LegalUpdateServiceTest, TimedOutRequestsCountAsFailedWhileTheMainThreadStaysFree)
{
    enum class Stall { versionQuery, download, downloadMidBody };
    struct Case {
        const char *what;
        Stall stall;
        std::vector<Stage> stages;
        QString loggedPrefix;
    };
    const std::vector<Stage> downloadFailed = askedTwoLaws(
        {Stage::downloading(QStringLiteral("BGB"), 0, 1), Stage::failed(QStringLiteral("Keine der neuen Fassungen ließ sich laden."))});
    const Case cases[] = {
        {"version query", Stall::versionQuery, askedTwoLaws({Stage::upToDate()}), QStringLiteral("BGB: nicht erreichbar – ")},
        {"download", Stall::download, downloadFailed, QStringLiteral("BGB fehlgeschlagen: ")},
        // Headers that arrived do not make half an archive an answer.
        {"download after its headers", Stall::downloadMidBody, downloadFailed, QStringLiteral("BGB fehlgeschlagen: ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        Response stall;
        stall.stall = true;
        Response midBody = archive(zipOf(lawXml("BGB", "BGB", {"§ 1"})));
        midBody.stallMidBody = true;
        w.portal.serve("HEAD", "/bgb.zip", c.stall == Stall::versionQuery ? stall : head(kNew));
        w.portal.serve("GET", "/bgb.zip", c.stall == Stall::downloadMidBody ? midBody : stall);
        w.portal.serve("HEAD", "/famfg.zip", head(kOldFamfg));
        w.install(kImpatient);

        int turns = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
        ticker.start(10);
        EXPECT_EQ(w.check(), c.stages);
        EXPECT_GT(turns, 5) << "the event loop ran while the request waited";

        const QStringList log = gesetzeLog();
        const auto line = std::find_if(log.begin(), log.end(), [&](const QString &l) { return l.startsWith(c.loggedPrefix); });
        ASSERT_NE(line, log.end()) << log.join(QLatin1Char('\n')).toStdString();
        EXPECT_GT(line->size(), c.loggedPrefix.size()) << "the transport's reason follows";
        EXPECT_FALSE(line->contains(QStringLiteral("ZIP"))) << line->toStdString();
        EXPECT_EQ(w.settings.lawsLastChecked(), kNow) << "FamFG answered";
    }
}

// One check asks for every law and downloads each changed one: a portal that answers each
// request slowly, within its own bounds, must still not hold the check for hours. The check ends
// at its bound, failed, and keeps what it renewed by then.
TEST_F(LegalUpdateServiceTest, ACheckEndsAtItsBoundAndKeepsTheLawsRenewedByThen)
{
    const std::chrono::milliseconds bound = kPatient.wholeCheck;
    // A download that comes to its end just then, but whose last bytes never come.
    constexpr auto kLeftForTheTrickle = 300ms;
    const QString overdue = QStringLiteral("Die Prüfung dauerte länger als 30 Minuten und wurde abgebrochen.");
    struct Case {
        const char *what;
        QByteArray slowRequest;
        std::chrono::milliseconds takes;
        bool trickles;
        std::vector<Stage> stages;
        QStringList renewed;
        bool recorded;
    };
    const Case cases[] = {
        {"while the laws are asked", "HEAD /bgb.zip", bound, false, askedTwoLaws({Stage::failed(overdue)}), {}, false},
        {"after the first download",
         "GET /bgb.zip",
         bound,
         false,
         askedTwoLaws({Stage::downloading(QStringLiteral("BGB"), 0, 2), Stage::downloading(QStringLiteral("FamFG"), 1, 2),
                       Stage::applying(), Stage::failed(overdue + QStringLiteral(" Erneuert: BGB."))}),
         {QStringLiteral("BGB")},
         true},
        {"during a download that trickles",
         "HEAD /famfg.zip",
         bound - kLeftForTheTrickle,
         true,
         askedTwoLaws({Stage::downloading(QStringLiteral("BGB"), 0, 2), Stage::failed(overdue)}),
         {},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        w.portal.serve("HEAD", "/bgb.zip", head(kNew));
        w.portal.serve("HEAD", "/famfg.zip", head(kNew));
        Response bgb = archive(zipOf(lawXml("BGB", "BGB", {"§ 1", "§ 2", "§ 3"})));
        bgb.stallMidBody = c.trickles;
        w.portal.serve("GET", "/bgb.zip", bgb);
        w.portal.serve("GET", "/famfg.zip", archive(zipOf(lawXml("FamFG", "FamFG", {"§ 1", "§ 2"}))));
        w.portal.onRequest = [&](const PortalServer::Request &r) {
            if (r.method + ' ' + r.path == c.slowRequest)
                w.clock.advance(c.takes);
        };
        w.install();
        const QByteArray manifestBefore = readBytes(LegalCorpusStore::updatedManifestPath());

        EXPECT_EQ(w.check(), c.stages);
        EXPECT_TRUE(gesetzeLog().contains(overdue)) << gesetzeLog().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(w.portal.count("GET"), c.renewed.size() + (c.trickles ? 1 : 0)) << "no request after the bound";
        EXPECT_EQ(w.settings.lawsLastChecked().has_value(), c.recorded) << "a pass that was cut short is no check";
        const auto written = corpusOnDisk();
        ASSERT_TRUE(written);
        EXPECT_EQ(written->laws[1], w.corpusFile.laws[1]) << "FamFG was not fetched";
        if (c.renewed.isEmpty()) {
            EXPECT_EQ(written->laws[0], w.corpusFile.laws[0]);
            EXPECT_EQ(readBytes(LegalCorpusStore::updatedManifestPath()), manifestBefore);
            EXPECT_EQ(w.service->laws(), w.manifest.laws);
            continue;
        }
        EXPECT_EQ(written->laws[0].sections.size(), 3) << "the BGB renewed before the bound stays";
        EXPECT_EQ(w.service->laws()[0].lastModified, kNew);
        EXPECT_EQ(w.service->laws()[1].lastModified, kOldFamfg) << "so the next check fetches it";
        EXPECT_EQ(w.corpus.section(QStringLiteral("3"), QStringLiteral("BGB")).value_or(LegalSection()).text,
                  QStringLiteral("Neu § 3"));
    }
}

TEST_F(LegalUpdateServiceTest, APortalThatNeverAnsweredIsNoCheck)
{
    World w;
    const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(PortalServer::closedPort());
    w.manifest.laws[0].source = closed + QStringLiteral("/bgb.zip");
    w.manifest.laws[1].source = closed + QStringLiteral("/famfg.zip");
    w.install();

    const Stage unreachable = Stage::failed(QStringLiteral("Das Gesetzesportal war nicht erreichbar: Verbindung abgelehnt."));
    EXPECT_EQ(w.check(false), askedTwoLaws({unreachable}));
    const QStringList log = gesetzeLog();
    ASSERT_EQ(log.size(), 4) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("BGB: nicht erreichbar – ")));
    EXPECT_TRUE(log[2].startsWith(QStringLiteral("FamFG: nicht erreichbar – ")));
    EXPECT_EQ(log[3], unreachable.message);
    EXPECT_FALSE(log.contains(QStringLiteral("Alle Gesetzesstände aktuell.")));
    EXPECT_FALSE(w.settings.lawsLastChecked().has_value());

    // Not recorded, so the next automatic check is due at once and asks again.
    LegalFixtures::clearLog();
    EXPECT_EQ(w.check(false), askedTwoLaws({unreachable}));
}

// Each way the portal cannot be asked is said in German, in the log line of the law and in the
// stage the Laws tab shows.
TEST_F(LegalUpdateServiceTest, EachCauseOfAnUnreachablePortalIsSaidInGerman)
{
    const std::optional<TestHttpsServer::Identity> identity = TestHttpsServer::makeIdentity();
    if (!identity)
        GTEST_SKIP() << "openssl could not make a certificate";
    TestHttpsServer untrusted(*identity, [](QSslSocket *socket, const TestHttpListener::Head &) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    });
    const auto answering = [](QByteArray bytes) {
        return [bytes](QTcpSocket *socket, QByteArray &received) {
            if (!TestHttpListener::head(received))
                return;
            received.clear();
            socket->write(bytes);
            socket->disconnectFromHost();
        };
    };
    TestHttpListener closing(QHostAddress(QHostAddress::LocalHost), answering({}));
    TestHttpListener notHttp(QHostAddress(QHostAddress::LocalHost), answering("SSH-2.0-OpenSSH\r\n\r\n"));
    PortalServer stalling;
    Response stall;
    stall.stall = true;
    stalling.serve("/gesetz.zip", stall);
    const auto at = [](quint16 port) { return QStringLiteral("http://127.0.0.1:%1/gesetz.zip").arg(port); };
    struct Case {
        const char *what;
        QString source;
        QString reason;
    };
    const Case cases[] = {
        {"nothing listens", at(PortalServer::closedPort()), QStringLiteral("Verbindung abgelehnt.")},
        {"the name does not resolve", QStringLiteral("http://gesetze.invalid/gesetz.zip"),
         QStringLiteral("Der Rechner gesetze.invalid wurde nicht gefunden – besteht eine Netzverbindung?")},
        {"closed before an answer", at(closing.port()), QStringLiteral("Die Verbindung endete vor der Antwort.")},
        {"no answer in time", stalling.url(QStringLiteral("/gesetz.zip")),
         QStringLiteral("Keine Antwort innerhalb von 0,8 Sekunden.")},
        {"a certificate nobody trusts", untrusted.url(QStringLiteral("/gesetz.zip")).toString(),
         QStringLiteral("Die sichere Verbindung kam nicht zustande: Dem Zertifikat des Servers wird nicht vertraut.")},
        {"not HTTP", at(notHttp.port()), QStringLiteral("Die Antwort ist keine HTTP-Antwort.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        w.manifest.laws[0].source = c.source;
        w.manifest.laws[1].source = c.source;
        // Long enough for a name service that answers slowly; the stall has the impatient bound.
        w.install(c.source.startsWith(stalling.url({})) ? kImpatient : kPatient);
        const QString stage = QStringLiteral("Das Gesetzesportal war nicht erreichbar: ") + c.reason;
        EXPECT_EQ(w.check(), askedTwoLaws({Stage::failed(stage)}));
        EXPECT_EQ(gesetzeLog(), (QStringList{QStringLiteral("Prüfe 2 Gesetze auf neue Fassungen…"),
                                              QStringLiteral("BGB: nicht erreichbar – ") + c.reason,
                                              QStringLiteral("FamFG: nicht erreichbar – ") + c.reason, stage}));
    }
}

TEST_F(LegalUpdateServiceTest, AFailedWriteKeepsTheEarlierUpdateAndLeavesNoTemporaryFile)
{
    constexpr rlim_t kDiskRoom = 16 * 1024;
    // Letters at random do not compress below the room left on the "disk".
    QRandomGenerator random(1906);
    QByteArray incompressible(64 * 1024, Qt::Uninitialized);
    for (char &c : incompressible)
        c = char('a' + random.bounded(26));
    struct Case {
        const char *what;
        QByteArray bgbText;
        QString manifestSha;
        QString failedFile;
    };
    const Case cases[] = {
        {"the corpus does not fit", incompressible, QStringLiteral("kurz"), QStringLiteral("LegalCorpus.deflate.neu")},
        {"the manifest does not fit", "Neu", QString(48 * 1024, QLatin1Char('f')), QStringLiteral("LegalManifest.json")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        w.manifest.laws[0].sha256 = c.manifestSha;
        w.portal.serve("HEAD", "/bgb.zip", head(kNew));
        w.portal.serve("HEAD", "/famfg.zip", head(kOldFamfg));
        w.portal.serve("GET", "/bgb.zip", archive(zipOf(lawXml("BGB", "BGB", {"§ 1"}, c.bgbText))));
        w.install();
        // A temporary file left by an earlier crash must go as well.
        LegalFixtures::writeFile(temporaryCorpusPath(), "Rest");
        const QByteArray corpusBefore = readBytes(LegalCorpusStore::updatedCorpusPath());
        const QByteArray manifestBefore = readBytes(LegalCorpusStore::updatedManifestPath());

        std::vector<Stage> stages;
        {
            const FileSizeLimit limit(kDiskRoom);
            stages = w.check();
        }
        ASSERT_FALSE(stages.empty());
        const Stage &end = stages.back();
        EXPECT_EQ(end.kind, Stage::Kind::failed);
        const QString expected = QStringLiteral("Speichern fehlgeschlagen: Die Datei „") + c.failedFile
            + QStringLiteral("“ konnte nicht geschrieben werden");
        EXPECT_TRUE(end.message.startsWith(expected)) << end.message.toStdString();
        EXPECT_EQ(stages[stages.size() - 2], Stage::applying());
        EXPECT_EQ(gesetzeLog().last(), end.message);

        EXPECT_EQ(readBytes(LegalCorpusStore::updatedCorpusPath()), corpusBefore);
        EXPECT_EQ(readBytes(LegalCorpusStore::updatedManifestPath()), manifestBefore);
        EXPECT_FALSE(QFile::exists(temporaryCorpusPath()));
        EXPECT_EQ(QDir(LegalCorpusStore::directory()).entryList(QDir::Files | QDir::Hidden),
                  QStringList({QStringLiteral("LegalCorpus.deflate"), QStringLiteral("LegalManifest.json")}));
        EXPECT_EQ(w.service->laws(), w.manifest.laws);
        EXPECT_FALSE(w.corpus.isLoaded()) << "not reloaded";
    }
}

TEST_F(LegalUpdateServiceTest, AReloadThatDoesNotShowTheNewCorpusIsAFailure)
{
    const QString elsewhere = TestSupport::homeFolder() + QStringLiteral("/anderer-korpus.deflate");
    struct Case {
        const char *what;
        LegalCorpus::Locations locations;
    };
    const Case cases[] = {
        {"the loader finds no file", {elsewhere + QStringLiteral(".fehlt"), {}}},
        {"the loader falls back to another corpus", {elsewhere, {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        LegalFixtures::writeCorpus(elsewhere, w.corpusFile);
        LegalCorpus corpus(c.locations);
        w.portal.serve("HEAD", "/bgb.zip", head(kNew));
        w.portal.serve("HEAD", "/famfg.zip", head(kOldFamfg));
        w.portal.serve("GET", "/bgb.zip", archive(zipOf(lawXml("BGB", "BGB", {"§ 1"}))));
        w.install();
        w.service = std::make_unique<LegalUpdateService>(w.settings, w.http, w.clock, corpus, kPatient);

        const std::vector<Stage> stages = w.check();
        ASSERT_FALSE(stages.empty());
        EXPECT_EQ(stages.back(), Stage::failed(QStringLiteral("Der neue Gesetzesbestand ließ sich nicht laden.")));
        EXPECT_EQ(w.service->laws(), w.manifest.laws);
        EXPECT_FALSE(gesetzeLog().contains(QStringLiteral("Aktualisiert: BGB")));
        w.service.reset();
        QFile::remove(elsewhere);
    }
}

// The loader uses the built-in corpus when the updated copy does not read; the update builds on
// that one too and replaces the broken copy, instead of failing on it at every later check.
TEST_F(LegalUpdateServiceTest, AnUnreadableUpdatedCorpusIsReplacedByTheNextUpdate)
{
    World w;
    w.portal.serve("HEAD", "/bgb.zip", head(kNew));
    w.portal.serve("HEAD", "/famfg.zip", head(kOldFamfg));
    w.portal.serve("GET", "/bgb.zip", archive(zipOf(lawXml("BGB", "Bürgerliches Gesetzbuch", {"§ 1", "§ 2", "§ 3"}))));
    // The built-in manifest holds other versions than the broken update's: FamFG is fetched again.
    w.portal.serve("GET", "/famfg.zip", archive(zipOf(lawXml("FamFG", "FamFG", {"§ 7"})), kOldFamfg));
    w.install();
    LegalFixtures::writeFile(LegalCorpusStore::updatedCorpusPath(), "kein Korpus");
    const QList<LegalLaw> builtIn =
        LegalCorpus(LegalCorpus::Locations{QString(), LegalCorpus::builtInCorpusPath()}).laws();

    const std::vector<Stage> stages = w.check();
    ASSERT_FALSE(stages.empty());
    EXPECT_EQ(stages.back(), Stage::updated({QStringLiteral("BGB"), QStringLiteral("FamFG")}));
    EXPECT_TRUE(gesetzeLog().contains(
        QStringLiteral("Der nachgeladene Gesetzesbestand ist unlesbar – die eingebaute Fassung wird erneuert und ersetzt ihn.")));

    const auto written = corpusOnDisk();
    ASSERT_TRUE(written) << "the broken copy is replaced";
    QStringList abbreviations;
    for (const LegalLaw &law : written->laws)
        abbreviations << law.abbr;
    for (const LegalLaw &law : builtIn)
        EXPECT_TRUE(abbreviations.contains(law.abbr)) << law.abbr.toStdString();
    EXPECT_TRUE(abbreviations.contains(QStringLiteral("BGB")));
    EXPECT_TRUE(abbreviations.contains(QStringLiteral("FamFG")));
    EXPECT_EQ(w.corpus.section(QStringLiteral("7"), QStringLiteral("FamFG")).value_or(LegalSection()).text,
              QStringLiteral("Neu § 7"));
    const auto manifest = LegalManifest::read(LegalCorpusStore::updatedManifestPath());
    ASSERT_TRUE(manifest);
    ASSERT_EQ(manifest->laws.size(), 2);
    EXPECT_EQ(manifest->laws[0].lastModified, kNew);
    EXPECT_EQ(manifest->laws[1].lastModified, kOldFamfg);
    EXPECT_EQ(w.settings.lawsLastChecked(), kNow);
}

TEST_F(LegalUpdateServiceTest, ManifestsWithNothingToAskEndUpToDate)
{
    struct Case {
        const char *what;
        QStringList sources;
        QString counted;
    };
    const Case cases[] = {
        {"no entries", {}, QStringLiteral("Prüfe 0 Gesetze auf neue Fassungen…")},
        // A local file is no portal address: it is never read.
        {"sources that are no web address", {QStringLiteral("kein Ort"), QStringLiteral("file://localhost/etc/hostname")},
         QStringLiteral("Prüfe 2 Gesetze auf neue Fassungen…")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        w.manifest.laws.resize(c.sources.size());
        for (qsizetype i = 0; i < c.sources.size(); ++i)
            w.manifest.laws[i].source = c.sources[i];
        w.install();

        const std::vector<Stage> stages = w.check();
        ASSERT_FALSE(stages.empty());
        EXPECT_EQ(stages.back(), Stage::upToDate());
        EXPECT_EQ(gesetzeLog(), QStringList({c.counted, QStringLiteral("Alle Gesetzesstände aktuell.")}));
        EXPECT_TRUE(w.portal.requests().isEmpty());
        EXPECT_EQ(w.settings.lawsLastChecked(), kNow);
    }
}

TEST_F(LegalUpdateServiceTest, CheckIfDueFollowsTheSettingAndThirtyDays)
{
    struct Case {
        const char *what;
        bool automatic;
        std::optional<qint64> lastCheckedSecondsAgo;
        bool due;
        QString trace;
    };
    const Case cases[] = {
        {"automatic update off", false, std::nullopt, false, QStringLiteral("Selbsttätige Prüfung ist abgeschaltet.")},
        {"never checked", true, std::nullopt, true, {}},
        {"one second short of 30 days", true, LegalUpdateService::checkInterval - 1, false,
         QStringLiteral("Prüfung noch nicht fällig.")},
        {"exactly 30 days", true, LegalUpdateService::checkInterval, true, {}},
        {"a last check in the future", true, -3600, false, QStringLiteral("Prüfung noch nicht fällig.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        w.serveUnchanged();
        w.settings.updateLawsAutomatically = c.automatic;
        if (c.lastCheckedSecondsAgo)
            w.settings.recordLawCheck(kNow.addSecs(-*c.lastCheckedSecondsAgo));
        const auto lastBefore = w.settings.lawsLastChecked();
        w.install();

        const std::vector<Stage> stages = w.check(false);
        if (c.due) {
            EXPECT_EQ(stages, askedTwoLaws({Stage::idle()}));
            EXPECT_EQ(w.settings.lawsLastChecked(), kNow);
        } else {
            EXPECT_TRUE(stages.empty());
            EXPECT_TRUE(w.portal.requests().isEmpty());
            EXPECT_EQ(gesetzeLog(), QStringList({c.trace}));
            EXPECT_EQ(w.settings.lawsLastChecked(), lastBefore);
        }
    }
}

TEST_F(LegalUpdateServiceTest, ACheckAskedForDuringARunningOneChangesNothing)
{
    World w;
    w.portal.serve("HEAD", "/bgb.zip", head(kNew));
    w.portal.serve("HEAD", "/famfg.zip", head(kOldFamfg));
    w.portal.serve("GET", "/bgb.zip", archive(zipOf(lawXml("BGB", "BGB", {"§ 1"}))));
    w.install();

    std::vector<Stage> stages;
    const Subscription subscription = w.service->stage.subscribeToChanges([&](const Stage &s) { stages.push_back(s); });
    w.service->checkNow();
    ASSERT_TRUE(w.service->isRunning()) << "suspended at its first request";
    w.service->checkNow();
    w.service->checkIfDue();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !w.service->isRunning(); }, kCheckDeadline));

    EXPECT_EQ(stages, askedTwoLaws({Stage::downloading(QStringLiteral("BGB"), 0, 1), Stage::applying(),
                                    Stage::updated({QStringLiteral("BGB")})}));
    EXPECT_EQ(w.portal.requests().size(), 3);
    EXPECT_EQ(gesetzeLog().count(QStringLiteral("Prüfe 2 Gesetze auf neue Fassungen…")), 1);
}

// At the program's end a request that waits for the portal must not hold the end up until it
// times out; the check cut off so is not recorded.
TEST_F(LegalUpdateServiceTest, StopAbortsTheWaitingRequestsAndStartsNoMore)
{
    struct Case {
        const char *what;
        bool stallVersionQuery;
        qsizetype requestsBeforeStop;
    };
    const Case cases[] = {
        {"during the version queries", true, 1},
        {"during a download", false, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        Response stall;
        stall.stall = true;
        w.portal.serve("HEAD", "/bgb.zip", c.stallVersionQuery ? stall : head(kNew));
        w.portal.serve("GET", "/bgb.zip", stall);
        w.portal.serve("HEAD", "/famfg.zip", head(kOldFamfg));
        w.install(kPatient);
        w.service->checkNow();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return w.portal.requests().size() == c.requestsBeforeStop; }));

        w.service->stop();
        // Well before the patient time-outs.
        EXPECT_TRUE(TestSupport::waitUntil([&] { return !w.service->isRunning(); }, kPatient.versionQuery / 4));
        // A request of our own made after the stop has been answered: one the service had sent
        // after it would have reached the portal first.
        w.portal.serve("HEAD", "/danach", head(kOldBgb));
        HttpRequest after;
        after.verb = "HEAD";
        after.url = QUrl(w.portal.url(QStringLiteral("/danach")));
        ASSERT_TRUE(std::holds_alternative<HttpAnswer>(QCoro::waitFor(w.http.run(after))));
        ASSERT_EQ(w.portal.requests().size(), c.requestsBeforeStop + 1) << "no request after the stop";
        EXPECT_EQ(w.portal.requests().last().path, "/danach");
        EXPECT_FALSE(w.settings.lawsLastChecked().has_value() && c.stallVersionQuery) << "a cut-off check is no check";
        EXPECT_EQ(w.service->stage(), Stage::idle());
        const QStringList log = gesetzeLog();
        EXPECT_FALSE(std::any_of(log.begin(), log.end(),
                                 [](const QString &line) { return line.startsWith(QStringLiteral("Das Gesetzesportal")); }))
            << log.join(QLatin1Char('\n')).toStdString();
    }
}

// The program's end waits for the pool's threads: a law still being read must not hold it up.
TEST_F(LegalUpdateServiceTest, StopEndsTheReadingOfADownloadedLaw)
{
    constexpr qsizetype kCdata = 15 * 1024 * 1024;
    World w;
    w.portal.serve("HEAD", "/bgb.zip", head(kNew));
    w.portal.serve("HEAD", "/famfg.zip", head(kOldFamfg));
    const QByteArray law = lawXml("BGB", "Bürgerliches Gesetzbuch", {"§ 1"},
                                  "<![CDATA[" + QByteArray(kCdata, 'x') + "]]>");
    w.portal.serve("GET", "/bgb.zip", archive(zipOf(law)));
    w.install(kPatient);
    w.service->checkNow();
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return w.portal.requests().size() == 3 && QThreadPool::globalInstance()->activeThreadCount() > 0; }));

    w.service->stop();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !w.service->isRunning(); }, kPatient.versionQuery / 4));
    EXPECT_EQ(w.service->stage(), Stage::idle());
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(int(std::chrono::milliseconds(kPatient.versionQuery / 4).count())));
    EXPECT_EQ(corpusOnDisk()->laws[0].sections.size(), 2) << "the old BGB stays";
}
