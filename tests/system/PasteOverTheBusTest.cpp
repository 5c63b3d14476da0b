// A dictation pasted through a desktop's remote keyboard on the bus (GNOME's Mutter here, on a
// private bus) whose key calls are never answered: the main thread keeps serving while the paste
// waits, and the text ends on the clipboard for the rescue once the bound has passed.

#include "system/TextInserter.h"

#include "platform/fakes/FakeAccessibility.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/FakePasteboard.h"
#include "platform/fakes/FakePermissions.h"
#include "platform/fakes/FakeWorkspace.h"
#include "platform/linux/gnome/KeyPosterMutter.h"
#include "support/Fields.h"
#include "support/InsertRun.h"
#include "support/LogReader.h"
#include "support/PrivateBus.h"
#include "support/TestSupport.h"
#include "system/PermissionsManager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QThread>

#include <atomic>

using namespace std::chrono_literals;

namespace {

const QString kMutter = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString kMutterPath = QStringLiteral("/org/gnome/Mutter/RemoteDesktop");
const QString kSessionPath = kMutterPath + QStringLiteral("/Session/u1");
// Long enough that no busy machine lets it pass unseen, short enough for a unit test.
constexpr auto kAnswerTimeout = 1500ms;
// How soon an event posted during the paste must have run, in test time.
constexpr auto kServed = 50ms;

// Mutter opens a session and takes the warm-up key, then holds every key call without an answer
// while `silent` is set.
class SilentMutter final : public QDBusVirtualObject {
public:
    explicit SilentMutter(QDBusConnection connection) : m_connection(std::move(connection)) {}

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override
    {
        if (message.member() == QLatin1String("NotifyKeyboardKeysym") && silent) {
            ++held;
            return true;
        }
        const QList<QVariant> values = message.member() == QLatin1String("CreateSession")
            ? QList<QVariant>{QVariant::fromValue(QDBusObjectPath(kSessionPath))}
            : QList<QVariant>{};
        m_connection.send(message.createReply(values));
        return true;
    }

    std::atomic<bool> silent{false};
    std::atomic<int> held{0};

private:
    QDBusConnection m_connection;
};

TEST(PasteOverTheBusTest, ADesktopThatNeverAnswersTheKeysCostsThePasteNotTheMainThread)
{
    PrivateBus bus;
    if (!bus.isUp())
        GTEST_SKIP() << "no dbus-daemon for a private bus";
    QDBusConnection peer = bus.connect(QStringLiteral("mutter"));
    QDBusConnection client = bus.connect(QStringLiteral("program"));
    ASSERT_TRUE(peer.isConnected() && client.isConnected());
    SilentMutter mutter(peer);
    ASSERT_TRUE(peer.registerVirtualObject(kMutterPath, &mutter, QDBusConnection::SubPath));
    ASSERT_TRUE(peer.registerService(kMutter));
    // Mutter answers from a thread of its own, as another process would while ours is busy.
    QThread thread;
    thread.start();
    mutter.moveToThread(&thread);

    KeyPosterMutter poster(client, {}, kAnswerTimeout);
    ASSERT_FALSE(QCoro::waitFor(poster.open())) << "the session opens";
    mutter.silent = true;

    LogReader::clear();
    FakePasteboard pasteboard;
    FakeAccessibility accessibility;
    FakeWorkspace workspace;
    workspace.frontmost = RunningApplication{4711, QStringLiteral("Editor"), QStringLiteral("org.example.Editor")};
    FakePermissions permissions;
    const PermissionsManager manager{permissions, accessibility, workspace};
    const auto field = Fields::focus(accessibility, QStringLiteral("Sehr geehrte "));
    FakeClock clock;
    const ContextDetector context{workspace, accessibility};
    TextInserter inserter{pasteboard, poster, context, workspace, manager, clock};

    const QString text = QStringLiteral("Damen und Herren, anbei der Bericht zur Betreuung.");
    auto run = std::make_shared<InsertRun>();
    QCoro::Task<> inserting = runInsert(&inserter, text, run);
    // The pause before the keystroke passes; the first key goes out and gets no answer.
    clock.advance(TextInserter::pasteDelay);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return mutter.held.load() > 0; })) << "the first key was sent";

    bool served = false;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { served = true; }, Qt::QueuedConnection);
    for (auto waited = 0ms; !served && waited < kServed; waited += 10ms) {
        clock.advance(10ms);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(served) << "an event posted during the paste ran";
    EXPECT_FALSE(run->done) << "the paste still waits for the desktop meanwhile";

    ASSERT_TRUE(TestSupport::waitUntil([&] { return run->done; }, 4 * kAnswerTimeout)) << "the bound ends the paste";
    EXPECT_EQ(run->outcome, TextInserter::Outcome::notInserted);
    EXPECT_EQ(pasteboard.string(), text) << "the text waits on the clipboard for the rescue";
    EXPECT_EQ(Fields::value(*field), QStringLiteral("Sehr geehrte "));
    EXPECT_TRUE(LogReader::text().contains(QStringLiteral("Tastendruck zum Einfügen nicht gesendet: GNOME hat den Tastendruck abgelehnt")))
        << LogReader::text().toStdString();
    peer.unregisterObject(kMutterPath, QDBusConnection::UnregisterTree);
    thread.quit();
    thread.wait();
}

} // namespace
