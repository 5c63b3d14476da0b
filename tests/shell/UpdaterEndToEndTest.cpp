#include "support/TestSupport.h"
#include "support/TestFiles.h"

#include "legal/support/PortalServer.h"
#include "support/LogReader.h"

#include "app/AppSettings.h"
#include "platform/core/MainThread.h"
#include "platform/core/UpdateFeed.h"
#include "platform/fakes/MemorySettingsDomain.h"
#include "platform/linux/update/UpdateSignatureSodium.h"
#include "platform/linux/update/UpdaterLinux.h"
#include "shell/update/UpdateController.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <optional>

namespace {

using Stage = UpdateController::Stage;

// When the items of the served feed were published, as the publishing tool signs it.
const QDateTime kPublished(QDate(2026, 12, 1), QTime(9, 30), Qt::UTC);

// The program's side of the hand-over: busy while a dictation runs; records the relaunch.
struct FakeRelaunch final : UpdateRelaunch {
    bool mayQuitNow() override
    {
        ++asked;
        return !dictationRuns;
    }
    void quitAndStart(const QString &launcher) override { started << launcher; }

    bool dictationRuns = false;
    int asked = 0;
    QStringList started;
};


// An installed copy of version 1.0 in a temporary prefix, a served feed and a signed archive.
struct UpdateWorld {
    UpdateWorld()
    {
        prefix = root.path() + QStringLiteral("/prefix");
        versions = prefix + QStringLiteral("/lib/quillmar");
        launcher = prefix + QStringLiteral("/bin/quillmar");
        TestFiles::write(versions + QStringLiteral("/1.0/bin/quillmar"), "#!/bin/sh\n", true);
        QDir().mkpath(prefix + QStringLiteral("/bin"));
        QFile::link(QStringLiteral("../lib/quillmar/1.0/bin/quillmar"), launcher);
        keys = UpdateSignatureSodium::generate();
    }

    // A .tar.xz of the folder <staging>/<top>, with extra tar options (a path rewrite).
    QByteArray archive(const QString &top, const QStringList &extra = {})
    {
        const QString work = root.path() + QStringLiteral("/staging");
        const QString out = root.path() + QStringLiteral("/archive.tar.xz");
        QFile::remove(out);
        QProcess tar;
        tar.start(QStringLiteral("tar"), QStringList{QStringLiteral("-cJf"), out} + extra
                                             + QStringList{QStringLiteral("-C"), work, top});
        EXPECT_TRUE(tar.waitForFinished(30000));
        EXPECT_EQ(tar.exitCode(), 0) << tar.readAllStandardError().toStdString();
        QFile file(out);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    QByteArray newVersion()
    {
        const QString work = root.path() + QStringLiteral("/staging/1.4");
        TestFiles::write(work + QStringLiteral("/bin/quillmar"), "#!/bin/sh\necho 1.4\n", true);
        TestFiles::write(work + QStringLiteral("/share/quillmar/notes.txt"), QByteArray(200000, 'x'));
        return archive(QStringLiteral("1.4"));
    }

    // The item of version 1.4, build 14, for this archive, signed as the publishing tool signs it.
    UpdateFeedItem signedItem(const QByteArray &archive, const QString &path = QStringLiteral("/quillmar-1.4.tar.xz"))
    {
        UpdateFeedItem item;
        item.item = {QStringLiteral("1.4"), QStringLiteral("14"), QStringLiteral("1.4"),
                     QStringLiteral("<p>Schneller &amp; leiser</p>")};
        item.archive = QUrl(server.url(path));
        item.length = quint64(archive.size());
        item.sha256 = QCryptographicHash::hash(archive, QCryptographicHash::Sha256);
        item.published = kPublished;
        sign(item);
        return item;
    }
    void sign(UpdateFeedItem &item) const
    {
        item.signature = UpdateSignatureSodium::sign(UpdateFeed::signedStatement(item), keys.secretKey);
    }

    // Serves a feed of these items and the archive at its address.
    void publish(const std::vector<UpdateFeedItem> &items, const QByteArray &served)
    {
        QByteArray feed = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\" xmlns:quillmar=\""
                          + UpdateFeed::feedNamespace.toUtf8() + "\"><channel><title>Quillmar</title>\n";
        for (const UpdateFeedItem &item : items)
            feed += UpdateFeed::itemXml(item);
        feed += "</channel></rss>\n";
        server.serve("/feed.xml", {200, {}, feed});
        // The header Qt 6.4.2's parser reads past a heap block on: the download never meets it.
        server.serve("/quillmar-1.4.tar.xz", {200, {{"Last-Modified", ","}}, served});
    }
    // The signed item of the archive, changed by `tweak` after signing where one is given.
    void publish(const QByteArray &archive, const std::function<void(UpdateFeedItem &)> &tweak = {})
    {
        UpdateFeedItem item = signedItem(archive);
        if (tweak)
            tweak(item);
        publish({item}, archive);
    }

    UpdaterLinux::Setup setup(const QString &runningVersion = QStringLiteral("1.0"))
    {
        const QString executable = versions + QLatin1Char('/') + runningVersion + QStringLiteral("/bin/quillmar");
        return {feed, keys.publicKey, executable, 10, 20, limits, seenFeedFile};
    }
    // As if a feed published at that time had been read before.
    void remember(const QDateTime &published) const
    {
        TestFiles::write(seenFeedFile, UpdateFeed::publicationText(published).toUtf8() + '\n');
    }
    QByteArray remembered() const
    {
        QFile file(seenFeedFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    }

    QTemporaryDir root;
    QString prefix;
    QString versions;
    QString launcher;
    UpdateSignatureSodium::KeyPair keys;
    PortalServer server;
    QUrl feed{server.url(QStringLiteral("/feed.xml"))};
    FakeRelaunch relaunch;
    UpdateArchiveLibarchive::Limits limits;
    QString seenFeedFile{root.path() + QStringLiteral("/state/UpdateFeedSeen.txt")};
};

// The driver over the real updater, with every stage it passed through.
struct Session {
    explicit Session(UpdateWorld &world)
        : updates(settings, [&world](UpdaterDriver &driver) {
              return std::make_unique<UpdaterLinux>(driver, world.setup(), world.relaunch);
          })
    {
        settings.checkForUpdatesAtLaunch = false;
        stages = updates.stage.subscribeToChanges([this](const Stage &stage) { seen.push_back(stage); });
    }
    bool saw(const QString &label, std::optional<double> progress) const
    {
        return std::find(seen.begin(), seen.end(), Stage::working(label, progress)) != seen.end();
    }

    MemorySettingsDomain domain;
    AppSettings settings{domain};
    UpdateController updates;
    std::vector<Stage> seen;
    Subscription stages;
};

TEST(UpdaterEndToEnd, FeedOfferDownloadCheckUnpackSwitchAndRelaunchOnceTheDictationEnds)
{
    UpdateWorld world;
    ASSERT_TRUE(world.server.isListening());
    world.publish(world.newVersion());

    Session session(world);
    // The unpacking runs off the main thread: a call queued as it begins comes before its end.
    std::optional<bool> stillUnpackingWhenTheLoopTurned;
    const Subscription unpacking = session.updates.stage.subscribeToChanges([&](const Stage &stage) {
        if (stage == Stage::working(QStringLiteral("Wird entpackt…"), 0.0) && !stillUnpackingWhenTheLoopTurned)
            MainThread::post([&] {
                stillUnpackingWhenTheLoopTurned = session.updates.stage().text == QStringLiteral("Wird entpackt…");
            });
    });
    session.updates.start();
    ASSERT_TRUE(session.updates.hasUpdater());
    session.updates.checkForUpdates();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return session.updates.stage().kind == Stage::Kind::offered; }));
    EXPECT_EQ(session.updates.stage(), Stage::offered(QStringLiteral("1.4"), QStringLiteral("Schneller & leiser")));

    world.relaunch.dictationRuns = true;
    session.updates.installNow();
    const QString installing = QStringLiteral("Wird installiert – das Programm startet gleich neu.");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return session.updates.stage() == Stage::working(installing); }))
        << session.updates.stage().text.toStdString();
    EXPECT_TRUE(session.saw(QStringLiteral("Wird geladen…"), 1.0));
    EXPECT_TRUE(session.saw(QStringLiteral("Wird entpackt…"), 0.0));
    EXPECT_TRUE(session.saw(QStringLiteral("Wird entpackt…"), 1.0));
    EXPECT_TRUE(session.saw(QStringLiteral("Wird installiert…"), std::nullopt));
    EXPECT_EQ(stillUnpackingWhenTheLoopTurned, true) << "the main loop waited for the unpacking";

    // The launcher names the new version at once; the old one stays until the new one has run.
    EXPECT_EQ(QFileInfo(world.launcher).symLinkTarget(), world.versions + QStringLiteral("/1.4/bin/quillmar"));
    EXPECT_TRUE(QFileInfo::exists(world.versions + QStringLiteral("/1.0/bin/quillmar")));
    EXPECT_TRUE(QFileInfo::exists(world.versions + QStringLiteral("/1.4/share/quillmar/notes.txt")));

    // A dictation still runs: the program does not quit under it, and asks again.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return world.relaunch.asked >= 3; }));
    EXPECT_TRUE(world.relaunch.started.isEmpty());
    world.relaunch.dictationRuns = false;
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !world.relaunch.started.isEmpty(); }));
    EXPECT_EQ(world.relaunch.started, QStringList{world.launcher});
    EXPECT_EQ(session.updates.stage(), Stage::idle());

    // The new version's first start removes the one before it.
    FakeRelaunch unused;
    Session next(world);
    UpdaterLinux started(next.updates, world.setup(QStringLiteral("1.4")), unused);
    EXPECT_TRUE(started.start().isNone());
    EXPECT_FALSE(QFileInfo::exists(world.versions + QStringLiteral("/1.0")));
    EXPECT_TRUE(QFileInfo::exists(world.versions + QStringLiteral("/1.4/bin/quillmar")));
    EXPECT_EQ(QDir(world.versions).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("1.4")});
}

TEST(UpdaterEndToEnd, HostileOrBrokenUpdatesFailWithTheirReasonAndLeaveTheInstalledVersion)
{
    struct Case {
        const char *name;
        // Serves the case's feed and archive.
        std::function<void(UpdateWorld &)> publish;
        const char *message;
    };
    // "localhost" is no address of this machine by number: named directly it is refused.
    auto redirectToLocalhost = [](UpdateWorld &world, const QByteArray &path) {
        const QByteArray elsewhere =
            QStringLiteral("http://localhost:%1/elsewhere.tar.xz").arg(QUrl(world.server.url({})).port()).toUtf8();
        world.server.serve(path, {302, {{"Location", elsewhere}}, {}});
    };
    auto hostile = [](UpdateWorld &world, const QString &rewrite) {
        world.newVersion();
        world.publish(world.archive(QStringLiteral("1.4"), {QStringLiteral("-P"), QStringLiteral("--transform"), rewrite}));
    };
    const std::vector<Case> cases{
        {"bad signature",
         [](UpdateWorld &world) {
             world.publish(world.newVersion(), [&](UpdateFeedItem &item) {
                 item.signature = UpdateSignatureSodium::sign("anderes", world.keys.secretKey);
             });
         },
         "Die Signatur der neuen Fassung stimmt nicht. Es wurde nichts installiert."},
        {"signed with another key",
         [](UpdateWorld &world) {
             const auto other = UpdateSignatureSodium::generate();
             world.publish(world.newVersion(), [&](UpdateFeedItem &item) {
                 item.signature = UpdateSignatureSodium::sign(UpdateFeed::signedStatement(item), other.secretKey);
             });
         },
         "Die Signatur der neuen Fassung stimmt nicht. Es wurde nichts installiert."},
        {"unsigned", [](UpdateWorld &world) { world.publish(world.newVersion(), [](UpdateFeedItem &item) { item.signature.clear(); }); },
         "Die neue Fassung ist nicht signiert. Es wurde nichts installiert."},
        // The earlier format signed only the archive; such a feed is refused.
        {"signed in the earlier format",
         [](UpdateWorld &world) {
             const QByteArray archive = world.newVersion();
             UpdateFeedItem item = world.signedItem(archive);
             QByteArray xml = UpdateFeed::itemXml(item);
             xml.replace("quillmar:signature=\"" + item.signature.toBase64() + '"',
                         "quillmar:edSignature=\"" + UpdateSignatureSodium::sign(archive, world.keys.secretKey).toBase64() + '"');
             world.server.serve("/feed.xml", {200, {}, "<rss version=\"2.0\" xmlns:quillmar=\"" + UpdateFeed::feedNamespace.toUtf8()
                                                           + "\"><channel>" + xml + "</channel></rss>"});
             world.server.serve("/quillmar-1.4.tar.xz", {200, {}, archive});
         },
         "Die neue Fassung ist nicht signiert. Es wurde nichts installiert."},
        // A genuine old archive relabelled as a newer build: the signature names the old build.
        {"a replayed old version offered as a newer build",
         [](UpdateWorld &world) {
             world.publish(world.newVersion(), [&](UpdateFeedItem &item) {
                 item.item.version = QStringLiteral("0.0.9");
                 item.item.buildNumber = QStringLiteral("9");
                 world.sign(item);
                 item.item.buildNumber = QStringLiteral("99999");
             });
         },
         "Die Signatur der neuen Fassung stimmt nicht. Es wurde nichts installiert."},
        // Signed as before the publication time was: it could be replayed for ever.
        {"signed without a publication time",
         [](UpdateWorld &world) {
             world.publish(world.newVersion(), [&](UpdateFeedItem &item) {
                 item.published = QDateTime();
                 world.sign(item);
             });
         },
         "Die neue Fassung ist im früheren Format ohne Zeitpunkt der Veröffentlichung signiert. Es wurde nichts installiert."},
        // A genuine feed from before the one last read: it may hide what was published since.
        {"a feed older than the one read before",
         [](UpdateWorld &world) {
             world.remember(kPublished.addDays(1));
             world.publish(world.newVersion());
         },
         "Die Liste der Fassungen vom 01.12.2026, 09:30 UTC ist älter als die zuletzt gelesene vom 02.12.2026, 09:30 UTC;"},
        {"a feed without a signed item after a signed one was read",
         [](UpdateWorld &world) {
             world.remember(kPublished);
             world.publish(world.newVersion(), [](UpdateFeedItem &item) { item.signature.clear(); });
         },
         "Die Liste der Fassungen enthält keine gültig signierte Fassung, obwohl schon eine Liste vom 01.12.2026, 09:30 UTC"},
        {"a signed older version with a higher build",
         [](UpdateWorld &world) {
             world.publish(world.newVersion(), [&](UpdateFeedItem &item) {
                 item.item.version = QStringLiteral("0.0.9");
                 world.sign(item);
             });
         },
         "Die angebotene Fassung 0.0.9 ist nicht neuer als die laufende 1.0. Es wurde nichts installiert."},
        {"an archive that is not the signed one",
         [](UpdateWorld &world) {
             const QByteArray archive = world.newVersion();
             QByteArray other = archive;
             other[other.size() / 2] = char(other[other.size() / 2] ^ 1);
             world.publish({world.signedItem(archive)}, other);
         },
         "Die Signatur der neuen Fassung stimmt nicht. Es wurde nichts installiert."},
        {"truncated archive",
         [](UpdateWorld &world) {
             const QByteArray archive = world.newVersion();
             world.publish({world.signedItem(archive)}, archive.left(archive.size() / 2));
         },
         "Die neue Fassung kam unvollständig an. Es wurde nichts installiert."},
        {"larger than its declared length",
         [](UpdateWorld &world) {
             world.publish(world.newVersion(), [&](UpdateFeedItem &item) {
                 item.length -= 10;
                 world.sign(item);
             });
         },
         "Die neue Fassung ist größer als angekündigt. Es wurde nichts installiert."},
        {"a path with ../", [&](UpdateWorld &world) { hostile(world, QStringLiteral("s,^1.4/share,../escaped,")); },
         "Das Archiv der neuen Fassung ist beschädigt oder unsicher: der Eintrag „../escaped/“ führt aus dem Ordner heraus."
         " Es wurde nichts installiert."},
        {"an absolute path", [&](UpdateWorld &world) { hostile(world, QStringLiteral("s,^1.4/share,/tmp/escaped,")); },
         "Das Archiv der neuen Fassung ist beschädigt oder unsicher: der Eintrag „/tmp/escaped/“ führt aus dem Ordner heraus."
         " Es wurde nichts installiert."},
        {"a link leading out",
         [](UpdateWorld &world) {
             const QString work = world.root.path() + QStringLiteral("/staging/1.4");
             world.newVersion();
             QFile::link(QStringLiteral("../../../../.."), work + QStringLiteral("/share/out"));
             world.publish(world.archive(QStringLiteral("1.4")));
         },
         "Das Archiv der neuen Fassung ist beschädigt oder unsicher: der Link „1.4/share/out“ führt aus dem Ordner heraus."
         " Es wurde nichts installiert."},
        // Zeros pack a thousandfold: a small signed archive that would fill the disk.
        {"an unpacking bomb",
         [](UpdateWorld &world) {
             world.limits.bytes = 1 << 20;
             const QString work = world.root.path() + QStringLiteral("/staging/1.4");
             world.newVersion();
             TestFiles::write(work + QStringLiteral("/share/quillmar/zeros"), QByteArray(4 << 20, '\0'));
             world.publish(world.archive(QStringLiteral("1.4")));
         },
         "Das Archiv der neuen Fassung ist beschädigt oder unsicher: es ist entpackt größer als 1 MB."
         " Es wurde nichts installiert."},
        // Named directly this address is refused; reached through a redirect it must be too.
        {"a redirect to plain http",
         [&](UpdateWorld &world) {
             world.publish(world.newVersion());
             redirectToLocalhost(world, "/quillmar-1.4.tar.xz");
             world.server.serve("/elsewhere.tar.xz", {200, {}, world.archive(QStringLiteral("1.4"))});
         },
         "Die neue Fassung wird an eine unsichere Adresse umgeleitet; sie wird nicht geladen. Es wurde nichts installiert."},
        {"a feed redirected to plain http",
         [&](UpdateWorld &world) {
             world.publish(world.newVersion());
             redirectToLocalhost(world, "/moved.xml");
             world.feed = QUrl(world.server.url(QStringLiteral("/moved.xml")));
         },
         "Die Liste der Fassungen wird an eine unsichere Adresse umgeleitet."},
        {"an archive nothing serves",
         [](UpdateWorld &world) {
             const QByteArray archive = world.newVersion();
             world.publish(archive, [&](UpdateFeedItem &item) {
                 item.archive = QUrl(QStringLiteral("http://127.0.0.1:%1/quillmar-1.4.tar.xz").arg(PortalServer::closedPort()));
                 world.sign(item);
             });
         },
         "Die neue Fassung ließ sich nicht laden: Verbindung abgelehnt. Es wurde nichts installiert."},
        {"an archive the server does not have",
         [](UpdateWorld &world) {
             world.publish(world.newVersion());
             world.server.serve("/quillmar-1.4.tar.xz", {404, {}, "Nicht gefunden"});
         },
         "Die neue Fassung ließ sich nicht laden: Der Server antwortet mit HTTP 404. Es wurde nichts installiert."},
        {"unreachable feed", [](UpdateWorld &world) { world.feed = QUrl(QStringLiteral("http://127.0.0.1:%1/feed.xml").arg(PortalServer::closedPort())); },
         "Die Liste der Fassungen ist nicht erreichbar: Verbindung abgelehnt."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UpdateWorld world;
        c.publish(world);
        Session session(world);
        session.updates.start();
        ASSERT_TRUE(session.updates.hasUpdater());
        session.updates.checkForUpdates();
        ASSERT_TRUE(TestSupport::waitUntil([&] {
            const Stage::Kind kind = session.updates.stage().kind;
            return kind == Stage::Kind::offered || kind == Stage::Kind::failed;
        }));
        if (session.updates.stage().kind == Stage::Kind::offered)
            session.updates.installNow();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return session.updates.stage().kind == Stage::Kind::failed; }))
            << session.updates.stage().text.toStdString();
        EXPECT_TRUE(session.updates.stage().text.startsWith(QString::fromUtf8(c.message)))
            << session.updates.stage().text.toStdString();
        EXPECT_EQ(QFileInfo(world.launcher).symLinkTarget(), world.versions + QStringLiteral("/1.0/bin/quillmar"));
        EXPECT_FALSE(QFileInfo::exists(world.versions + QStringLiteral("/escaped")));
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/escaped")));
        EXPECT_TRUE(world.relaunch.started.isEmpty());
        for (const PortalServer::Request &request : world.server.requests())
            EXPECT_NE(request.path, "/elsewhere.tar.xz") << "the refused redirect was followed";
        // The staging folder goes with the failed update (a worker may still be letting go of it).
        EXPECT_TRUE(TestSupport::waitUntil([&] {
            return QDir(world.versions).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                   == QStringList{QStringLiteral("1.0")};
        }));
    }
}

// Anyone between the program and the server can add items; only the signed one may decide.
TEST(UpdaterEndToEnd, AForgedItemOfAHigherBuildBesideTheGenuineOneDoesNotBlockIt)
{
    UpdateWorld world;
    const QByteArray archive = world.newVersion();
    const UpdateFeedItem genuine = world.signedItem(archive);
    UpdateFeedItem forged = genuine;
    forged.item.buildNumber = QStringLiteral("99");
    forged.published = kPublished.addYears(1);
    world.publish({genuine, forged}, archive);

    Session session(world);
    session.updates.start();
    session.updates.checkForUpdates();
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        const Stage::Kind kind = session.updates.stage().kind;
        return kind == Stage::Kind::offered || kind == Stage::Kind::failed;
    }));
    EXPECT_EQ(session.updates.stage(), Stage::offered(QStringLiteral("1.4"), QStringLiteral("Schneller & leiser")))
        << session.updates.stage().text.toStdString();
    EXPECT_EQ(world.remembered(), "2026-12-01T09:30:00Z") << "the forged item's time is not taken as the feed's";
    session.updates.installNow();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !world.relaunch.started.isEmpty(); }))
        << session.updates.stage().text.toStdString();
    EXPECT_EQ(QFileInfo(world.launcher).symLinkTarget(), world.versions + QStringLiteral("/1.4/bin/quillmar"));
}

// Once a feed was read, a replay of an earlier one is refused, in the window and in the log.
TEST(UpdaterEndToEnd, AFeedIsRememberedAndAnEarlierOneReplayedAfterItIsRefused)
{
    UpdateWorld world;
    const QByteArray archive = world.newVersion();
    world.publish(archive);
    Session session(world);
    session.updates.start();
    session.updates.checkForUpdates();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return session.updates.stage().kind == Stage::Kind::offered; }));
    EXPECT_EQ(world.remembered(), "2026-12-01T09:30:00Z");
    EXPECT_EQ(QFileInfo(world.seenFeedFile).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions())
        << "the user's own";
    session.updates.dismiss();

    // What the server sent the day before: signed, but without the version since published.
    UpdateFeedItem earlier = world.signedItem(archive);
    earlier.published = kPublished.addDays(-1);
    world.sign(earlier);
    world.publish({earlier}, archive);
    LogReader::clear();
    session.updates.checkForUpdates();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return session.updates.stage().kind == Stage::Kind::failed; }));
    const QString refusal = QStringLiteral("Die Liste der Fassungen vom 30.11.2026, 09:30 UTC ist älter als die zuletzt "
                                           "gelesene vom 01.12.2026, 09:30 UTC; sie könnte eine neuere Fassung verbergen "
                                           "und wird nicht verwendet.");
    EXPECT_EQ(session.updates.stage(), Stage::failed(refusal));
    EXPECT_TRUE(LogReader::messages(QStringLiteral("update")).contains(QStringLiteral("Fehler: ") + refusal));
    EXPECT_EQ(world.remembered(), "2026-12-01T09:30:00Z") << "the older time never replaces the newer one";
}

// The rule is the address's, not the redirect's: one that stays within it is followed.
TEST(UpdaterEndToEnd, ARedirectWithinTheAddressRuleIsFollowed)
{
    UpdateWorld world;
    const QByteArray archive = world.newVersion();
    UpdateFeedItem item = world.signedItem(archive, QStringLiteral("/moved.tar.xz"));
    world.publish({item}, archive);
    world.server.serve("/moved.tar.xz", {302, {{"Location", world.server.url(QStringLiteral("/quillmar-1.4.tar.xz")).toUtf8()}}, {}});

    Session session(world);
    session.updates.start();
    session.updates.checkForUpdates();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return session.updates.stage().kind == Stage::Kind::offered; }));
    session.updates.installNow();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !world.relaunch.started.isEmpty(); }))
        << session.updates.stage().text.toStdString();
    EXPECT_EQ(QFileInfo(world.launcher).symLinkTarget(), world.versions + QStringLiteral("/1.4/bin/quillmar"));
}

// A large archive goes to its file as it arrives: at every step of the download all that
// was received already lies on disk, so the program holds no more than one buffer of it.
TEST(UpdaterEndToEnd, ALargeDownloadStreamsIntoItsFileAndIsCheckedFromThere)
{
    // Far more than one read buffer, so anything held back shows, yet small enough for a nearly full disk.
    constexpr qint64 kAnnounced = qint64(64) << 20;
    UpdateWorld world;
    UpdateFeedItem item = world.signedItem({});
    item.length = quint64(kAnnounced);
    item.sha256 = QCryptographicHash::hash("nicht dieses Archiv", QCryptographicHash::Sha256);
    world.sign(item);
    world.publish({item}, {});
    PortalServer::Response streamed;
    streamed.generated = kAnnounced;
    world.server.serve("/quillmar-1.4.tar.xz", streamed);

    Session session(world);
    const auto downloadFile = [&]() -> QFileInfo {
        QDirIterator it(world.versions, {UpdateInstallation::downloadName}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        return it.hasNext() ? QFileInfo(it.next()) : QFileInfo();
    };
    qint64 steps = 0;
    qint64 behind = 0; // received bytes not yet in the file, at the worst step
    qint64 largestStep = 0;
    double last = 0;
    // Taken when unpacking begins: the hash check that follows is quick at this size and may end it
    // before a wait looks.
    std::optional<qint64> fileWhenUnpacking;
    const Subscription watching = session.updates.stage.subscribeToChanges([&](const Stage &stage) {
        if (stage.text == QStringLiteral("Wird entpackt…") && !fileWhenUnpacking)
            fileWhenUnpacking = downloadFile().size();
        if (stage.text != QStringLiteral("Wird geladen…") || !stage.progress)
            return;
        ++steps;
        const qint64 received = qint64(*stage.progress * double(kAnnounced) + 0.5);
        behind = std::max(behind, received - downloadFile().size());
        largestStep = std::max(largestStep, qint64((*stage.progress - last) * double(kAnnounced) + 0.5));
        last = *stage.progress;
    });
    session.updates.start();
    session.updates.checkForUpdates();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return session.updates.stage().kind == Stage::Kind::offered; }));
    session.updates.installNow();
    // The hash is checked from the file, on the worker: this one is not the signed archive.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return session.updates.stage().kind == Stage::Kind::failed; },
                                       std::chrono::minutes(5)));
    ASSERT_TRUE(fileWhenUnpacking) << session.updates.stage().text.toStdString();
    EXPECT_EQ(*fileWhenUnpacking, kAnnounced);
    EXPECT_GT(steps, 0);
    EXPECT_EQ(behind, 0) << "received bytes were held in memory";
    EXPECT_LE(largestStep, HttpExchange::readBufferBytes) << "more than one buffer was taken in at once";
    EXPECT_EQ(session.updates.stage().text,
              QStringLiteral("Die Signatur der neuen Fassung stimmt nicht. Es wurde nichts installiert."));
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        return QDir(world.versions).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
               == QStringList{QStringLiteral("1.0")};
    }));
    EXPECT_EQ(QFileInfo(world.launcher).symLinkTarget(), world.versions + QStringLiteral("/1.0/bin/quillmar"));
}

TEST(UpdaterEndToEnd, ACopyOutsideAnInstallationCannotUpdateItself)
{
    UpdateWorld world;
    const QString loose = world.root.path() + QStringLiteral("/build/program/quillmar");
    TestFiles::write(loose, "#!/bin/sh\n", true);
    UpdaterLinux::Setup setup = world.setup();
    setup.executable = loose;
    Session session(world);
    UpdaterLinux updater(session.updates, setup, world.relaunch);
    EXPECT_EQ(updater.start().reason(), QStringLiteral("Diese Kopie läuft nicht aus einer Installation (make install) und kann "
                                              "sich nicht selbst aktualisieren."));
    setup = world.setup();
    setup.publicKey.clear();
    UpdaterLinux keyless(session.updates, setup, world.relaunch);
    EXPECT_EQ(keyless.start().reason(), QStringLiteral("Kein Schlüssel zur Prüfung neuer Fassungen eingebaut."));
}

} // namespace
