#include "support/TestSupport.h"

#include "legal/support/PortalServer.h"

#include "app/AppSettings.h"
#include "platform/core/UpdateFeed.h"
#include "platform/fakes/MemorySettingsDomain.h"
#include "platform/linux/UpdateSignatureSodium.h"
#include "platform/linux/UpdaterLinux.h"
#include "shell/UpdateController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Stage = UpdateController::Stage;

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

void writeFile(const QString &path, const QByteArray &content, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}


// An installed copy of version 1.0 in a temporary prefix, a served feed and a signed archive.
struct UpdateWorld {
    UpdateWorld()
    {
        prefix = root.path() + QStringLiteral("/prefix");
        versions = prefix + QStringLiteral("/lib/quillmar");
        launcher = prefix + QStringLiteral("/bin/quillmar");
        writeFile(versions + QStringLiteral("/1.0/bin/quillmar"), "#!/bin/sh\n", true);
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
        writeFile(work + QStringLiteral("/bin/quillmar"), "#!/bin/sh\necho 1.4\n", true);
        writeFile(work + QStringLiteral("/share/quillmar/notes.txt"), QByteArray(200000, 'x'));
        return archive(QStringLiteral("1.4"));
    }

    // Serves the archive and a feed offering it, with the given length and signature.
    void publish(const QByteArray &served, quint64 length, const QByteArray &signature)
    {
        UpdateFeedItem item;
        item.item = {QStringLiteral("1.4"), QStringLiteral("14"), QStringLiteral("1.4"),
                     QStringLiteral("<p>Schneller &amp; leiser</p>")};
        item.archive = QUrl(server.url(QStringLiteral("/quillmar-1.4.tar.xz")));
        item.length = length;
        item.signature = signature;
        QByteArray feed = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\" xmlns:quillmar=\""
                          + UpdateFeed::feedNamespace.toUtf8() + "\"><channel><title>Quillmar</title>\n";
        feed += UpdateFeed::itemXml(item);
        feed += "</channel></rss>\n";
        server.serve("/feed.xml", {200, {}, feed});
        server.serve("/quillmar-1.4.tar.xz", {200, {}, served});
    }

    UpdaterLinux::Setup setup(const QString &runningVersion = QStringLiteral("1.0"))
    {
        return {feed, keys.publicKey, versions + QLatin1Char('/') + runningVersion + QStringLiteral("/bin/quillmar"), 10, 20};
    }

    QTemporaryDir root;
    QString prefix;
    QString versions;
    QString launcher;
    UpdateSignatureSodium::KeyPair keys;
    PortalServer server;
    QUrl feed{server.url(QStringLiteral("/feed.xml"))};
    FakeRelaunch relaunch;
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
    const QByteArray archive = world.newVersion();
    world.publish(archive, quint64(archive.size()), UpdateSignatureSodium::sign(archive, world.keys.secretKey));

    Session session(world);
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
    EXPECT_EQ(started.start(), std::nullopt);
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
    auto hostile = [](UpdateWorld &world, const QString &rewrite) {
        world.newVersion();
        const QByteArray archive = world.archive(QStringLiteral("1.4"), {QStringLiteral("-P"), QStringLiteral("--transform"), rewrite});
        world.publish(archive, quint64(archive.size()), UpdateSignatureSodium::sign(archive, world.keys.secretKey));
    };
    const std::vector<Case> cases{
        {"bad signature",
         [](UpdateWorld &world) {
             const QByteArray archive = world.newVersion();
             world.publish(archive, quint64(archive.size()), UpdateSignatureSodium::sign("anderes", world.keys.secretKey));
         },
         "Die Signatur der neuen Fassung stimmt nicht. Es wurde nichts installiert."},
        {"signed with another key",
         [](UpdateWorld &world) {
             const QByteArray archive = world.newVersion();
             const auto other = UpdateSignatureSodium::generate();
             world.publish(archive, quint64(archive.size()), UpdateSignatureSodium::sign(archive, other.secretKey));
         },
         "Die Signatur der neuen Fassung stimmt nicht. Es wurde nichts installiert."},
        {"unsigned",
         [](UpdateWorld &world) {
             const QByteArray archive = world.newVersion();
             world.publish(archive, quint64(archive.size()), {});
         },
         "Die neue Fassung ist nicht signiert. Es wurde nichts installiert."},
        {"truncated archive",
         [](UpdateWorld &world) {
             const QByteArray archive = world.newVersion();
             world.publish(archive.left(archive.size() / 2), quint64(archive.size()),
                           UpdateSignatureSodium::sign(archive, world.keys.secretKey));
         },
         "Die neue Fassung kam unvollständig an. Es wurde nichts installiert."},
        {"larger than its declared length",
         [](UpdateWorld &world) {
             const QByteArray archive = world.newVersion();
             world.publish(archive, quint64(archive.size() - 10), UpdateSignatureSodium::sign(archive, world.keys.secretKey));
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
             const QByteArray archive = world.archive(QStringLiteral("1.4"));
             world.publish(archive, quint64(archive.size()), UpdateSignatureSodium::sign(archive, world.keys.secretKey));
         },
         "Das Archiv der neuen Fassung ist beschädigt oder unsicher: der Link „1.4/share/out“ führt aus dem Ordner heraus."
         " Es wurde nichts installiert."},
        {"unreachable feed", [](UpdateWorld &world) { world.feed = QUrl(QStringLiteral("http://127.0.0.1:%1/feed.xml").arg(PortalServer::closedPort())); },
         "Die Liste der Fassungen ist nicht erreichbar: "},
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
        EXPECT_EQ(QDir(world.versions).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QStringLiteral("1.0")});
        EXPECT_FALSE(QFileInfo::exists(world.versions + QStringLiteral("/escaped")));
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/escaped")));
        EXPECT_TRUE(world.relaunch.started.isEmpty());
    }
}

TEST(UpdaterEndToEnd, ACopyOutsideAnInstallationCannotUpdateItself)
{
    UpdateWorld world;
    const QString loose = world.root.path() + QStringLiteral("/build/program/quillmar");
    writeFile(loose, "#!/bin/sh\n", true);
    UpdaterLinux::Setup setup = world.setup();
    setup.executable = loose;
    Session session(world);
    UpdaterLinux updater(session.updates, setup, world.relaunch);
    EXPECT_EQ(updater.start(), QStringLiteral("Diese Kopie läuft nicht aus einer Installation (make install) und kann "
                                              "sich nicht selbst aktualisieren."));
    setup = world.setup();
    setup.publicKey.clear();
    UpdaterLinux keyless(session.updates, setup, world.relaunch);
    EXPECT_EQ(keyless.start(), QStringLiteral("Kein Schlüssel zur Prüfung neuer Fassungen eingebaut."));
}

} // namespace
