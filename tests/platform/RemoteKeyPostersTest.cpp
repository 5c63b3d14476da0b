// The paste keystroke of the two Wayland remote-input backends against a fake peer on a private
// bus: the order of the calls each desktop expects, its refusals, and a session it closes.

#include "platform/linux/dbus/RemoteKeyPoster.h"
#include "platform/linux/gnome/KeyPosterMutter.h"
#include "platform/linux/portal/KeyPosterRemoteDesktopPortal.h"

#include "support/PrivateBus.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <atomic>
#include <functional>

using namespace std::chrono_literals;

namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kMutter = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString kMutterPath = QStringLiteral("/org/gnome/Mutter/RemoteDesktop");
const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kMutterSession = QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session");
constexpr auto kShortTimeout = 300ms;
// Long beside a turn of the event loop on a busy machine, so that a key that blocked would show.
constexpr auto kHeldTimeout = 1500ms;
// A request the fake portal takes and never answers.
constexpr uint kNoAnswer = 0xffff;


// A desktop's remote-input service: records each call as a line, answers as told. It runs on a
// thread of its own, so that a backend that blocked its thread on a reply would still be answered.
class FakeDesktop final : public QDBusVirtualObject {
public:
    using Answerer = std::function<void(FakeDesktop &, const QDBusMessage &)>;

    explicit FakeDesktop(QDBusConnection connection) : m_connection(std::move(connection)) {}

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override
    {
        Answerer answerer;
        {
            QMutexLocker lock(&m_mutex);
            answerer = m_answerers.value(message.interface() + QLatin1Char('.') + message.member());
        }
        if (answerer)
            answerer(*this, message);
        else
            reply(message, {});
        return true;
    }

    void answer(const QString &interface, const QString &member, Answerer answerer)
    {
        QMutexLocker lock(&m_mutex);
        m_answerers.insert(interface + QLatin1Char('.') + member, std::move(answerer));
    }
    void record(const QString &line)
    {
        QMutexLocker lock(&m_mutex);
        m_calls << line;
    }
    QStringList calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    void clearCalls()
    {
        QMutexLocker lock(&m_mutex);
        m_calls.clear();
    }

    void reply(const QDBusMessage &message, const QList<QVariant> &values)
    {
        m_connection.send(message.createReply(values));
    }
    void refuse(const QDBusMessage &message, const QString &error)
    {
        m_connection.send(message.createErrorReply(error, QStringLiteral("nein")));
    }
    void emitSignal(const QString &path, const QString &interface, const QString &name, const QList<QVariant> &values)
    {
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
        signal.setArguments(values);
        m_connection.send(signal);
    }

private:
    QDBusConnection m_connection;
    mutable QMutex m_mutex;
    QHash<QString, Answerer> m_answerers;
    QStringList m_calls;
};

QString keyLine(const QString &kind, const QDBusMessage &message, int codeIndex)
{
    const QList<QVariant> values = message.arguments();
    const bool pressed = values.value(codeIndex + 1).toUInt() != 0 || values.value(codeIndex + 1).toBool();
    return QStringLiteral("%1 0x%2 %3")
        .arg(kind, QString::number(values.value(codeIndex).toUInt(), 16), pressed ? QStringLiteral("down") : QStringLiteral("up"));
}

class RemoteKeyPostersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!bus.isUp())
            GTEST_SKIP() << "no dbus-daemon for a private bus";
        peer = bus.connect(QStringLiteral("fake-desktop"));
        client = bus.connect(QStringLiteral("backend"));
        ASSERT_TRUE(peer->isConnected() && client->isConnected());
        desktop = std::make_unique<FakeDesktop>(*peer);
        // Registered before the move: the bus makes objects of its own beside it.
        for (const QString &path : {kPortalPath, kMutterPath})
            ASSERT_TRUE(peer->registerVirtualObject(path, desktop.get(), QDBusConnection::SubPath));
        thread.start();
        desktop->moveToThread(&thread);
    }
    void TearDown() override
    {
        if (peer)
            for (const QString &path : {kPortalPath, kMutterPath})
                peer->unregisterObject(path, QDBusConnection::UnregisterTree);
        thread.quit();
        thread.wait();
    }

    // The portal as KDE's answers it; `refusedAt` answers that request with the code.
    void servePortal(const QString &refusedAt = {}, uint code = 2)
    {
        if (!portalServed) {
            portalServed = true;
            ASSERT_TRUE(peer->registerService(kPortal));
        }
        for (const QString &method : {QStringLiteral("CreateSession"), QStringLiteral("SelectDevices"), QStringLiteral("Start")}) {
            desktop->answer(kRemoteDesktop, method, [method, refusedAt, code](FakeDesktop &fake, const QDBusMessage &message) {
                const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().constLast());
                QString line = method;
                if (method == QLatin1String("SelectDevices"))
                    line += QStringLiteral(" types=%1").arg(options.value(QStringLiteral("types")).toUInt());
                fake.record(line);
                QString sender = message.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
                const QString request = kPortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/')
                    + options.value(QStringLiteral("handle_token")).toString();
                fake.reply(message, {QVariant::fromValue(QDBusObjectPath(request))});
                QVariantMap results;
                if (method == QLatin1String("CreateSession"))
                    results.insert(QStringLiteral("session_handle"), kPortalPath + QStringLiteral("/session/") + sender
                                       + QLatin1Char('/') + options.value(QStringLiteral("session_handle_token")).toString());
                if (method == QLatin1String("Start"))
                    results.insert(QStringLiteral("devices"), 1u);
                if (method == refusedAt && code == kNoAnswer)
                    return; // no answer at all
                fake.emitSignal(request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
                                {method == refusedAt ? code : 0u, results});
            });
        }
        for (const QString &kind : {QStringLiteral("Keysym"), QStringLiteral("Keycode")})
            desktop->answer(kRemoteDesktop, QStringLiteral("NotifyKeyboard") + kind, [kind](FakeDesktop &fake, const QDBusMessage &message) {
                fake.record(keyLine(kind, message, 2));
                fake.reply(message, {});
            });
        desktop->answer(QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close"), [](FakeDesktop &fake, const QDBusMessage &message) {
            fake.record(QStringLiteral("Close ") + message.path().section(QLatin1Char('/'), -1));
            fake.reply(message, {});
        });
    }

    void serveMutter()
    {
        ASSERT_TRUE(peer->registerService(kMutter));
        desktop->answer(kMutter, QStringLiteral("CreateSession"), [this](FakeDesktop &fake, const QDBusMessage &message) {
            fake.record(QStringLiteral("CreateSession"));
            fake.reply(message, {QVariant::fromValue(QDBusObjectPath(mutterSession()))});
        });
        desktop->answer(kMutterSession, QStringLiteral("Start"), [](FakeDesktop &fake, const QDBusMessage &message) {
            fake.record(QStringLiteral("Start"));
            fake.reply(message, {});
        });
        desktop->answer(kMutterSession, QStringLiteral("Stop"), [](FakeDesktop &fake, const QDBusMessage &message) {
            fake.record(QStringLiteral("Stop"));
            fake.reply(message, {});
        });
        // Mutter's rule: a key released that is not down is an error.
        desktop->answer(kMutterSession, QStringLiteral("NotifyKeyboardKeysym"), [this](FakeDesktop &fake, const QDBusMessage &message) {
            const quint32 keysym = message.arguments().value(0).toUInt();
            const bool pressed = message.arguments().value(1).toBool();
            fake.record(keyLine(QStringLiteral("Keysym"), message, 0));
            if (pressed && keysym == refusedKeysym.load())
                return fake.refuse(message, QStringLiteral("org.freedesktop.DBus.Error.Failed"));
            if (!pressed && !mutterDown.contains(keysym))
                return fake.refuse(message, QStringLiteral("org.freedesktop.DBus.Error.Failed"));
            if (pressed)
                mutterDown << keysym;
            else
                mutterDown.removeOne(keysym);
            fake.reply(message, {});
        });
    }
    QString mutterSession() const { return kMutterPath + QStringLiteral("/Session/u%1").arg(mutterSessions.fetch_add(1) + 1); }

    // The key lines of a paste, as the peer records them.
    static QStringList keys(const QString &kind, const QStringList &codes)
    {
        QStringList lines;
        for (const QString &code : codes)
            lines << kind + QLatin1Char(' ') + code;
        return lines;
    }

    PrivateBus bus;
    std::optional<QDBusConnection> peer, client;
    std::unique_ptr<FakeDesktop> desktop;
    QThread thread;
    bool portalServed = false;
    mutable std::atomic<int> mutterSessions{0};
    std::atomic<quint32> refusedKeysym{0};
    QList<quint32> mutterDown;
};

const QStringList kControlV = {QStringLiteral("0xffe3 down"), QStringLiteral("0x76 down"), QStringLiteral("0x76 up"),
                               QStringLiteral("0xffe3 up")};
const QStringList kControlShiftV = {QStringLiteral("0xffe3 down"), QStringLiteral("0xffe1 down"), QStringLiteral("0x76 down"),
                                    QStringLiteral("0x76 up"), QStringLiteral("0xffe1 up"), QStringLiteral("0xffe3 up")};

TEST_F(RemoteKeyPostersTest, PortalOpensAKeyboardSessionPastesByKeysymsAndClosesItAtTheEnd)
{
    servePortal();
    {
        KeyPosterRemoteDesktopPortal poster(*client);
        EXPECT_FALSE(poster.isAvailable());
        ASSERT_FALSE(QCoro::waitFor(poster.open())) << "open";
        EXPECT_TRUE(poster.isAvailable());
        EXPECT_EQ(desktop->calls(), (QStringList{QStringLiteral("CreateSession"), QStringLiteral("SelectDevices types=1"),
                                                 QStringLiteral("Start")}));
        const struct {
            KeyPoster::PasteKeys keys;
            QStringList sent;
        } cases[] = {{KeyPoster::PasteKeys::controlV, kControlV}, {KeyPoster::PasteKeys::controlShiftV, kControlShiftV}};
        for (const auto &c : cases) {
            desktop->clearCalls();
            EXPECT_FALSE(QCoro::waitFor(poster.postPaste(c.keys)));
            EXPECT_EQ(desktop->calls(), keys(QStringLiteral("Keysym"), c.sent));
        }
        desktop->clearCalls();
    }
    EXPECT_EQ(desktop->calls(), QStringList{QStringLiteral("Close quillmar_tasten")});
}

TEST_F(RemoteKeyPostersTest, PortalSaysWhyItCouldNotOpen)
{
    const struct {
        const char *name;
        QString refusedAt;
        uint code;
        QString reason;
    } cases[] = {
        // sway's frontend advertises the interface and answers 2.
        {"other desktop", QStringLiteral("CreateSession"), 2, QStringLiteral("Portal-Antwort 2")},
        {"user said no", QStringLiteral("Start"), 1, QStringLiteral("abgelehnt")},
        {"no answer", QStringLiteral("SelectDevices"), kNoAnswer, QStringLiteral("nicht rechtzeitig")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        servePortal(c.refusedAt, c.code);
        KeyPosterRemoteDesktopPortal poster(*client, {}, kShortTimeout);
        QElapsedTimer clock;
        clock.start();
        const Problem problem = QCoro::waitFor(poster.open());
        EXPECT_LT(clock.elapsed(), 3 * kShortTimeout.count()) << "the wait is bounded";
        ASSERT_TRUE(problem);
        EXPECT_TRUE(problem.reason().contains(c.reason)) << problem.reason().toStdString();
        EXPECT_FALSE(poster.isAvailable());
        desktop->clearCalls();
        EXPECT_TRUE(QCoro::waitFor(poster.postPaste(KeyPoster::PasteKeys::controlV)));
        // The refused session's Close is sent, not waited for.
        EXPECT_EQ(desktop->calls().filter(QStringLiteral("Key")), QStringList()) << "no key without a session";
    }
}

TEST_F(RemoteKeyPostersTest, PortalThatRefusesKeysymsGetsEvdevCodes)
{
    servePortal();
    desktop->answer(kRemoteDesktop, QStringLiteral("NotifyKeyboardKeysym"), [](FakeDesktop &fake, const QDBusMessage &message) {
        fake.record(keyLine(QStringLiteral("Keysym"), message, 2));
        fake.refuse(message, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"));
    });
    KeyPosterRemoteDesktopPortal poster(*client);
    ASSERT_FALSE(QCoro::waitFor(poster.open()));
    for (int paste = 0; paste < 2; ++paste) {
        desktop->clearCalls();
        EXPECT_FALSE(QCoro::waitFor(poster.postPaste(KeyPoster::PasteKeys::controlV)));
        const QStringList codes = keys(QStringLiteral("Keycode"), {QStringLiteral("0x1d down"), QStringLiteral("0x2f down"),
                                                                    QStringLiteral("0x2f up"), QStringLiteral("0x1d up")});
        EXPECT_EQ(desktop->calls(), paste == 0 ? QStringList{QStringLiteral("Keysym 0xffe3 down")} + codes : codes);
    }
}

TEST_F(RemoteKeyPostersTest, ASessionTheDesktopEndsIsOpenedAgainAtOnceOncePerEnding)
{
    servePortal();
    serveMutter();
    const auto portalSession = [&] { return kPortalPath + QStringLiteral("/session/") + client->baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_')) + QStringLiteral("/quillmar_tasten"); };
    const struct {
        const char *name;
        std::function<std::unique_ptr<RemoteKeyPoster>()> make;
        std::function<void()> close;
        std::function<void()> breakDesktop;
        QString create;
    } cases[] = {
        {"portal", [&] { return std::make_unique<KeyPosterRemoteDesktopPortal>(*client, NoteSink{}, kShortTimeout); },
         [&] { desktop->emitSignal(portalSession(), QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed"), {QVariantMap()}); },
         [&] { servePortal(QStringLiteral("CreateSession"), 2); }, QStringLiteral("CreateSession")},
        {"mutter", [&] { return std::make_unique<KeyPosterMutter>(*client, NoteSink{}, kShortTimeout); },
         [&] { desktop->emitSignal(kMutterPath + QStringLiteral("/Session/u%1").arg(mutterSessions.load()), QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session"), QStringLiteral("Closed"), {}); },
         [&] { desktop->answer(kMutter, QStringLiteral("CreateSession"), [](FakeDesktop &fake, const QDBusMessage &message) {
                   fake.record(QStringLiteral("CreateSession"));
                   fake.refuse(message, QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
               }); },
         QStringLiteral("CreateSession")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<RemoteKeyPoster> poster = c.make();
        ASSERT_FALSE(QCoro::waitFor(poster->open()));
        desktop->clearCalls();
        c.close();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return desktop->calls().count(c.create) == 1 && poster->isAvailable(); }))
            << "opened again: " << desktop->calls().join(QLatin1Char(',')).toStdString();

        // Ended again before a paste used it: opened again only when a paste asks, so a desktop
        // that closes every session is not asked in a loop.
        desktop->clearCalls();
        c.close();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !poster->isAvailable(); }));
        const int createsMeanwhile = int(desktop->calls().count(c.create));
        EXPECT_TRUE(QCoro::waitFor(poster->postPaste(KeyPoster::PasteKeys::controlV))) << "no session to paste into";
        ASSERT_TRUE(TestSupport::waitUntil([&] { return poster->isAvailable(); })) << "the paste asked for a new one";
        EXPECT_EQ(createsMeanwhile, 0) << "not asked in a loop";
        EXPECT_FALSE(QCoro::waitFor(poster->postPaste(KeyPoster::PasteKeys::controlV)));

        c.breakDesktop();
        desktop->clearCalls();
        c.close();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return desktop->calls().count(c.create) == 1 && !poster->isAvailable(); }))
            << desktop->calls().join(QLatin1Char(',')).toStdString();
        EXPECT_TRUE(QCoro::waitFor(poster->postPaste(KeyPoster::PasteKeys::controlV))) << "the desktop refuses a new session";
        EXPECT_TRUE(QCoro::waitFor(poster->postPaste(KeyPoster::PasteKeys::controlV)));
        EXPECT_EQ(desktop->calls(), QStringList{c.create}) << "tried once, not at every paste";
    }
}

TEST_F(RemoteKeyPostersTest, MutterStartsWithAWarmUpShiftAndPastesByKeysyms)
{
    serveMutter();
    {
        KeyPosterMutter poster(*client);
        ASSERT_FALSE(QCoro::waitFor(poster.open()));
        EXPECT_EQ(desktop->calls(), (QStringList{QStringLiteral("CreateSession"), QStringLiteral("Start"),
                                                 QStringLiteral("Keysym 0xffe1 down"), QStringLiteral("Keysym 0xffe1 up")}));
        for (const auto &[pasteKeys, sent] : {std::pair{KeyPoster::PasteKeys::controlV, kControlV},
                                              std::pair{KeyPoster::PasteKeys::controlShiftV, kControlShiftV}}) {
            desktop->clearCalls();
            EXPECT_FALSE(QCoro::waitFor(poster.postPaste(pasteKeys)));
            EXPECT_EQ(desktop->calls(), keys(QStringLiteral("Keysym"), sent));
        }
        desktop->clearCalls();
    }
    EXPECT_EQ(desktop->calls(), QStringList{QStringLiteral("Stop")});
}

TEST_F(RemoteKeyPostersTest, MutterReleasesOnlyTheKeysItPressed)
{
    serveMutter();
    KeyPosterMutter poster(*client);
    ASSERT_FALSE(QCoro::waitFor(poster.open()));
    refusedKeysym = 0x76;
    desktop->clearCalls();
    const Problem problem = QCoro::waitFor(poster.postPaste(KeyPoster::PasteKeys::controlShiftV));
    ASSERT_TRUE(problem);
    EXPECT_TRUE(problem.reason().contains(QStringLiteral("abgelehnt"))) << problem.reason().toStdString();
    EXPECT_EQ(desktop->calls(), keys(QStringLiteral("Keysym"), {QStringLiteral("0xffe3 down"), QStringLiteral("0xffe1 down"),
                                                               QStringLiteral("0x76 down"), QStringLiteral("0xffe1 up"),
                                                               QStringLiteral("0xffe3 up")}));
    EXPECT_TRUE(mutterDown.isEmpty()) << "nothing left down";
}

// A desktop that takes the key calls and never answers them: the paste is awaited, so the thread
// serves meanwhile, and the answer timeout ends it with the reason.
TEST_F(RemoteKeyPostersTest, ADesktopThatNeverAnswersAKeyLeavesTheThreadFree)
{
    servePortal();
    serveMutter();
    const auto silent = [this](const QString &interface, const QString &member) {
        desktop->answer(interface, member, [](FakeDesktop &fake, const QDBusMessage &) { fake.record(QStringLiteral("held")); });
    };
    const struct {
        const char *name;
        std::function<std::unique_ptr<RemoteKeyPoster>()> make;
        std::function<void()> hush;
    } cases[] = {
        {"portal", [&] { return std::make_unique<KeyPosterRemoteDesktopPortal>(*client, NoteSink{}, kHeldTimeout); },
         [&] {
             silent(kRemoteDesktop, QStringLiteral("NotifyKeyboardKeysym"));
             silent(kRemoteDesktop, QStringLiteral("NotifyKeyboardKeycode"));
         }},
        {"mutter", [&] { return std::make_unique<KeyPosterMutter>(*client, NoteSink{}, kHeldTimeout); },
         [&] { silent(kMutterSession, QStringLiteral("NotifyKeyboardKeysym")); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<RemoteKeyPoster> poster = c.make();
        ASSERT_FALSE(QCoro::waitFor(poster->open()));
        c.hush();
        desktop->clearCalls();
        QCoro::Task<Problem> pasting = poster->postPaste(KeyPoster::PasteKeys::controlV);
        bool served = false;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { served = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return served; }));
        EXPECT_FALSE(pasting.isReady()) << "the key still waits for its answer while the thread serves";
        const Problem problem = QCoro::waitFor(pasting);
        ASSERT_TRUE(problem) << "a key without an answer is a key not sent";
        EXPECT_TRUE(problem.reason().contains(QStringLiteral("abgelehnt"))) << problem.reason().toStdString();
        EXPECT_EQ(desktop->calls().filter(QStringLiteral("held")).size(), c.name == std::string("portal") ? 2 : 1)
            << "the first press each way, and nothing released that was not pressed";
    }
}

} // namespace
