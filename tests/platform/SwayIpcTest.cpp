#include "platform/linux/sway/ActiveWindowsSway.h"
#include "platform/linux/sway/SwayHotkeyBindings.h"
#include "platform/linux/sway/SwayIpcConnection.h"
#include "platform/linux/sway/SwayIpcFrames.h"
#include "platform/linux/sway/SwayTree.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <atomic>
#include <functional>
#include <map>
#include <memory>

namespace {

// Recorded from sway 1.7: the answer to a run_command, then on the subscribed socket AltGr held
// and released with "bindcode --no-repeat 108 nop quillmar-7-down" and "bindcode --release 108 nop
// quillmar-7-up" bound, and the event of a reload.
const QByteArray recordedCommandReply = QByteArrayLiteral("i3-ipc\x17\x00\x00\x00\x00\x00\x00\x00[ { \"success\": true } ]");
const QByteArray recordedEvents = QByteArrayLiteral(
    "i3-ipc\xc2\x00\x00\x00\x05\x00\x00\x80"
    "{ \"change\": \"run\", \"binding\": { \"command\": \"nop quillmar-7-down\", \"event_state_mask\": [ ], "
    "\"input_codes\": [ 108 ], \"input_code\": 108, \"symbols\": [ ], \"symbol\": null, \"input_type\": \"keyboard\" } }"
    "i3-ipc\xc0\x00\x00\x00\x05\x00\x00\x80"
    "{ \"change\": \"run\", \"binding\": { \"command\": \"nop quillmar-7-up\", \"event_state_mask\": [ ], "
    "\"input_codes\": [ 108 ], \"input_code\": 108, \"symbols\": [ ], \"symbol\": null, \"input_type\": \"keyboard\" } }"
    "i3-ipc4\x00\x00\x00\x00\x00\x00\x80{ \"change\": \"reload\", \"old\": null, \"current\": null }");

const TriggerHotkey altGr{{}, QStringLiteral("ISO_Level3_Shift"), 100, {}, {}};
const TriggerHotkey superShiftD{{QStringLiteral("LOGO"), QStringLiteral("SHIFT")}, QStringLiteral("d"), 32, {}, {}};

} // namespace

TEST(SwayIpcFrames, RecordedMessagesComeWholeHoweverTheReadsSplitThem)
{
    const QByteArray stream = recordedCommandReply + recordedEvents;
    for (qsizetype chunk : {qsizetype(1), qsizetype(5), qsizetype(14), qsizetype(33), stream.size()}) {
        SwayIpcFrames frames;
        QList<SwayIpcMessage> messages;
        for (qsizetype at = 0; at < stream.size(); at += chunk) {
            frames.append(stream.mid(at, chunk));
            while (auto message = frames.next())
                messages << *message;
        }
        ASSERT_EQ(messages.size(), 4) << "chunk " << chunk;
        EXPECT_EQ(messages[0].type, SwayIpc::runCommand);
        EXPECT_EQ(messages[0].payload, QByteArrayLiteral("[ { \"success\": true } ]"));
        EXPECT_EQ(messages[1].type, SwayIpc::bindingEvent);
        EXPECT_EQ(messages[2].type, SwayIpc::bindingEvent);
        EXPECT_TRUE(messages[2].payload.endsWith("} }"));
        EXPECT_EQ(messages[3].type, SwayIpc::workspaceEvent);
        EXPECT_TRUE(frames.error().isEmpty());
    }
    EXPECT_EQ(SwayIpcFrames::encode(SwayIpc::runCommand, QByteArrayLiteral("[ { \"success\": true } ]")),
              recordedCommandReply);
}

TEST(SwayIpcFrames, ABrokenFrameEndsTheStream)
{
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    QByteArray tooLong = SwayIpcFrames::encode(SwayIpc::runCommand, {});
    tooLong[6] = '\xff';
    tooLong[7] = '\xff';
    tooLong[8] = '\xff';
    tooLong[9] = '\x7f';
    const Case cases[] = {
        {"another magic", QByteArrayLiteral("i4-ipc\x00\x00\x00\x00\x00\x00\x00\x00")},
        {"a length beyond any message", tooLong},
    };
    for (const Case &c : cases) {
        SwayIpcFrames frames;
        frames.append(c.bytes + recordedCommandReply);
        EXPECT_FALSE(frames.next()) << c.name;
        EXPECT_FALSE(frames.error().isEmpty()) << c.name;
        frames.append(recordedCommandReply);
        EXPECT_FALSE(frames.next()) << c.name << ": nothing after a broken frame";
    }
}

TEST(SwayHotkeyBindings, CommandsOfAModifierByCodeAndOfACombinationBySymbol)
{
    const SwayHotkeyBindings modifier(altGr, QStringLiteral("quillmar-7"));
    EXPECT_EQ(modifier.bindCommands().mid(0, 2), (QStringList{QStringLiteral("bindcode --no-repeat 108 nop quillmar-7-down"),
                                                              QStringLiteral("bindcode --release 108 nop quillmar-7-up")}));
    EXPECT_EQ(modifier.unbindCommands().mid(0, 2),
              (QStringList{QStringLiteral("unbindcode 108"), QStringLiteral("unbindcode --release 108")}));

    const SwayHotkeyBindings combo(superShiftD, QStringLiteral("quillmar-7"));
    EXPECT_EQ(combo.bindCommands(),
              (QStringList{QStringLiteral("bindsym --to-code --no-repeat Mod4+Shift+d nop quillmar-7-down"),
                           QStringLiteral("bindsym --to-code --release Mod4+Shift+d nop quillmar-7-up")}));
    EXPECT_EQ(combo.unbindCommands(), (QStringList{QStringLiteral("unbindsym --to-code Mod4+Shift+d"),
                                                   QStringLiteral("unbindsym --to-code --release Mod4+Shift+d")}));
}

// sway runs no release binding of a key once another went down: a modifier's chords are told by
// release bindings of their own, on every key of a full keyboard but the hotkey's, with the
// modifier that key sets (both of AltGr's, which depends on the layout) and with Shift besides.
TEST(SwayHotkeyBindings, AModifierHasAReleaseBindingForEachChordTypedWithIt)
{
    struct Case {
        TriggerHotkey hotkey;
        QStringList modifiers;
        int ownCode;
    };
    const Case cases[] = {
        {altGr, {QStringLiteral("Mod5+"), QStringLiteral("Mod5+Shift+"), QStringLiteral("Mod1+"), QStringLiteral("Mod1+Shift+")}, 108},
        {{{}, QStringLiteral("Super_R"), 126, {}, {}}, {QStringLiteral("Mod4+"), QStringLiteral("Mod4+Shift+")}, 134},
        {{{}, QStringLiteral("Shift_R"), 54, {}, {}}, {QStringLiteral("Shift+")}, 62},
    };
    const int fullKeyboard = 127;
    for (const Case &c : cases) {
        const std::string name = c.hotkey.keysym.toStdString();
        const SwayHotkeyBindings bindings(c.hotkey, QStringLiteral("quillmar-7"));
        const QStringList chords = bindings.bindCommands().mid(2);
        const QStringList unbinds = bindings.unbindCommands().mid(2);
        ASSERT_EQ(chords.size(), c.modifiers.size() * (fullKeyboard - 1)) << name;
        ASSERT_EQ(unbinds.size(), chords.size()) << name;
        for (const QString &modifiers : c.modifiers) {
            for (const int code : {9, 24, 135}) {
                const QString combo = modifiers + QString::number(code);
                EXPECT_TRUE(chords.contains(QStringLiteral("bindcode --release --locked --inhibited ") + combo
                                            + QStringLiteral(" nop quillmar-7-chord")))
                    << name << " " << combo.toStdString();
                EXPECT_TRUE(unbinds.contains(QStringLiteral("unbindcode --release --locked --inhibited ") + combo))
                    << name << " " << combo.toStdString();
            }
            const QString own = modifiers + QString::number(c.ownCode);
            EXPECT_TRUE(chords.filter(QStringLiteral(" ") + own + QStringLiteral(" ")).isEmpty())
                << name << ": no chord of the hotkey with itself";
        }
        EXPECT_TRUE(chords.filter(QStringLiteral("+136 ")).isEmpty()) << name << ": no media keys";
    }
}

TEST(SwayHotkeyBindings, EventsSayWhichEdgeOfOurBindingRan)
{
    using E = SwayHotkeyBindings::Edge;
    const SwayHotkeyBindings bindings(altGr, QStringLiteral("quillmar-7"));
    SwayIpcFrames frames;
    frames.append(recordedEvents);
    EXPECT_EQ(bindings.edge(frames.next()->payload), E::pressed);
    EXPECT_EQ(bindings.edge(frames.next()->payload), E::released);
    EXPECT_TRUE(SwayHotkeyBindings::isReload(frames.next()->payload));

    struct Case {
        const char *payload;
        E edge;
    };
    const Case cases[] = {
        {R"({"change":"run","binding":{"command":"nop quillmar-7-down"}})", E::pressed},
        {R"({"change":"run","binding":{"command":"nop quillmar-7-chord","event_state_mask":["Mod5"],"input_code":24}})", E::chord},
        {R"({"change":"run","binding":{"command":"nop quillmar-8-chord"}})", E::none},
        {R"({"change":"run","binding":{"command":"nop quillmar-8-down"}})", E::none}, // another copy's
        {R"({"change":"run","binding":{"command":"exec foot"}})", E::none},
        {R"({"change":"other","binding":{"command":"nop quillmar-7-down"}})", E::none},
        {"not json", E::none},
    };
    for (const Case &c : cases)
        EXPECT_EQ(bindings.edge(QByteArray(c.payload)), c.edge) << c.payload;

    EXPECT_TRUE(SwayHotkeyBindings::isReload(R"({"change":"reload","old":null,"current":null})"));
    EXPECT_FALSE(SwayHotkeyBindings::isReload(R"({"change":"focus"})"));
}

TEST(SwayHotkeyBindings, CommandAnswers)
{
    EXPECT_TRUE(SwayHotkeyBindings::commandResult(R"([{"success":true}])").isNone());
    const Problem refused = SwayHotkeyBindings::commandResult(
        R"j([{"success":false,"parse_error":true,"error":"Invalid bindcode command (expected at least 2 non-option arguments, got 1)"}])j");
    EXPECT_EQ(refused.reason(), QStringLiteral("sway lehnte die Tastenbindung ab: Invalid bindcode command (expected at "
                                               "least 2 non-option arguments, got 1)"));
    EXPECT_TRUE(SwayHotkeyBindings::commandResult("").operator bool());
}

namespace {

// The shape of sway 1.7's get_tree, cut to the fields read: the scratchpad output, a workspace
// with a split container holding gedit and foot, a floating Xwayland window, and a second
// workspace holding nothing. The node `focusedId` carries "focused": true.
QByteArray layoutTree(int focusedId)
{
    QByteArray tree = R"({ "id": 1, "type": "root", "nodes": [
  { "id": 2147483647, "type": "output", "name": "__i3", "nodes": [
    { "id": 2147483646, "type": "workspace", "name": "__i3_scratch", "nodes": [], "floating_nodes": [] } ] },
  { "id": 3, "type": "output", "nodes": [
    { "id": 4, "type": "workspace", "name": "1", "nodes": [
      { "id": 7, "type": "con", "layout": "splitv", "nodes": [
        { "id": 5, "type": "con", "app_id": "gedit", "pid": 21543, "shell": "xdg_shell", "nodes": [] },
        { "id": 6, "type": "con", "app_id": "foot", "pid": 21589, "shell": "xdg_shell", "nodes": [] } ] } ],
      "floating_nodes": [
        { "id": 8, "type": "floating_con", "app_id": null, "pid": 30211, "shell": "xwayland",
          "window": 4194307, "window_properties": { "class": "Probe", "instance": "probe", "title": "Probe" },
          "nodes": [] } ] },
    { "id": 9, "type": "workspace", "name": "2", "nodes": [], "floating_nodes": [] } ] } ] })";
    const QByteArray node = "{ \"id\": " + QByteArray::number(focusedId) + ", ";
    return tree.replace(node, node + "\"focused\": true, ");
}

} // namespace

TEST(SwayTree, TheFocusedNodeIsAWindowOnlyWhenItIsOneTiledNestedOrFloating)
{
    const SwayWindow gedit{5, 21543, QStringLiteral("gedit"), {}, {}};
    const SwayWindow foot{6, 21589, QStringLiteral("foot"), {}, {}};
    const SwayWindow probe{8, 30211, {}, QStringLiteral("probe"), QStringLiteral("Probe")};
    struct Case {
        int focusedId;
        std::optional<SwayWindow> expected;
    };
    const Case cases[] = {
        {5, gedit}, {6, foot}, {8, probe},
        // The split container, an empty workspace, an output: no window is in front.
        {7, std::nullopt}, {9, std::nullopt}, {3, std::nullopt}, {0, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SwayTree::focused(layoutTree(c.focusedId)), c.expected) << "focused " << c.focusedId;

    EXPECT_EQ(SwayTree::find(layoutTree(5), 8), probe);
    EXPECT_EQ(SwayTree::find(layoutTree(5), 6), foot);
    EXPECT_EQ(SwayTree::find(layoutTree(5), 42), std::nullopt) << "a closed window";
    EXPECT_EQ(SwayTree::find(layoutTree(5), 7), std::nullopt) << "a split container";
    EXPECT_EQ(SwayTree::focused("not json"), std::nullopt);
    EXPECT_EQ(SwayTree::focused("[1, 2]"), std::nullopt);
}

TEST(SwayTree, NestingDeeperThanAnyLayoutIsNotFollowed)
{
    QByteArray tree = R"({ "id": 99, "type": "con", "focused": true, "app_id": "deep", "pid": 1, "nodes": [] })";
    for (int depth = 0; depth < SwayTree::maxDepth + 1; ++depth)
        tree = R"({ "id": )" + QByteArray::number(100 + depth) + R"(, "type": "con", "nodes": [ )" + tree + " ] }";
    EXPECT_EQ(SwayTree::focused(tree), std::nullopt);
}

TEST(SwayTree, WindowEventsNameTheChangeAndTheWindow)
{
    // Recorded from sway 1.7 (cut): gedit took the focus, then closed.
    const SwayTree::WindowEvent focus = SwayTree::windowEvent(R"({ "change": "focus", "container": { "id": 5,
        "type": "con", "focused": true, "name": "Unbenanntes Dokument 1 - gedit", "window": null, "nodes": [ ],
        "floating_nodes": [ ], "pid": 21543, "app_id": "gedit", "visible": true, "shell": "xdg_shell" } })");
    EXPECT_EQ(focus.change, QStringLiteral("focus"));
    EXPECT_EQ(focus.container, (SwayWindow{5, 21543, QStringLiteral("gedit"), {}, {}}));
    const SwayTree::WindowEvent close = SwayTree::windowEvent(R"({ "change": "close", "container": { "id": 5,
        "type": "con", "pid": 21543, "app_id": "gedit" } })");
    EXPECT_EQ(close.change, QStringLiteral("close"));
    EXPECT_EQ(close.container->id, 5);
    EXPECT_EQ(SwayTree::windowEvent("{}").container, std::nullopt);
}

namespace {

// A sway of the test's own on a socket in the test's folder, on a thread of its own as another
// process would be (askNow blocks the test's thread). Each whole request goes to answer(), with the
// mutex held. The derived class starts it once it is whole and finishes it before its own members go.
class StandInSway : public QObject {
public:
    QString path() const { return m_path; }

protected:
    explicit StandInSway(QString name) : m_name(std::move(name)) {}
    void start()
    {
        m_thread.start();
        moveToThread(&m_thread);
        QMetaObject::invokeMethod(this, [this] { listen(); }, Qt::BlockingQueuedConnection);
    }
    void finish()
    {
        // The sockets first: the server is their parent.
        QMetaObject::invokeMethod(this, [this] { m_sockets.clear(); m_server.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    virtual void answer(QLocalSocket *socket, const SwayIpcMessage &message) = 0;

    mutable QMutex m_mutex;

private:
    void listen()
    {
        m_server = std::make_unique<QLocalServer>();
        m_path = TestSupport::homeFolder()
                 + QStringLiteral("/tmp/%1.%2.sock").arg(m_name).arg(reinterpret_cast<quintptr>(this));
        QLocalServer::removeServer(m_path);
        m_server->listen(m_path);
        QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this] {
            while (QLocalSocket *socket = m_server->nextPendingConnection())
                serve(socket);
        });
    }
    void serve(QLocalSocket *socket)
    {
        auto frames = std::make_shared<SwayIpcFrames>();
        m_sockets.emplace_back(socket);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, frames] {
            frames->append(socket->readAll());
            while (auto message = frames->next()) {
                QMutexLocker lock(&m_mutex);
                answer(socket, *message);
            }
        });
    }

    QString m_name;
    QThread m_thread;
    QString m_path;
    std::unique_ptr<QLocalServer> m_server;
    std::vector<std::unique_ptr<QLocalSocket>> m_sockets;
};

// Each request is answered with a reply of its type that names it ("answer 2"); a withheld request
// is answered only once the next one has come, after its own deadline; a request told so gets a
// reply of another type. Requests are counted across connections.
class FakeSway final : public StandInSway {
public:
    FakeSway() : StandInSway(QStringLiteral("sway-ipc")) { start(); }
    ~FakeSway() override { finish(); }

    void withhold(int request) { QMutexLocker lock(&m_mutex); m_withheld.insert(request); }
    void mistype(int request) { QMutexLocker lock(&m_mutex); m_mistyped.insert(request); }

private:
    void answer(QLocalSocket *socket, const SwayIpcMessage &message) override
    {
        const int number = ++m_requests;
        QByteArray held;
        std::swap(held, m_held);
        const QByteArray reply = SwayIpcFrames::encode(m_mistyped.contains(number) ? message.type + 1 : message.type,
                                                       QByteArrayLiteral("answer ") + QByteArray::number(number));
        if (m_withheld.contains(number))
            m_held = reply;
        else
            socket->write(held + reply);
    }

    QSet<int> m_withheld, m_mistyped;
    QByteArray m_held;
    int m_requests = 0;
};

// Far below any wait of the test: the withheld answer comes only after the next request anyway.
constexpr std::chrono::milliseconds kShortAnswerTimeout{50};

QString payloadOf(const SwayIpcConnection::Reply &reply)
{
    if (const QByteArray *payload = std::get_if<QByteArray>(&reply))
        return QString::fromUtf8(*payload);
    return QStringLiteral("(no answer: ") + std::get<QString>(reply) + QLatin1Char(')');
}

} // namespace

// One late answer must not answer the next question, nor every one after it.
TEST(SwayIpcConnection, ALateAnswerDoesNotShiftTheNextOnes)
{
    const struct {
        const char *name;
        bool waitingOnTheThread;
    } cases[] = {
        {"askNow, as the active window asks", true},
        {"ask, as the hotkey asks", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeSway sway;
        sway.withhold(1);
        SwayIpcConnection connection(sway.path(), kShortAnswerTimeout);
        ASSERT_FALSE(QCoro::waitFor(connection.open()));
        const auto ask = [&](std::uint32_t type) {
            if (c.waitingOnTheThread)
                return connection.askNow(type, {});
            QCoro::Task<SwayIpcConnection::Reply> asking = connection.ask(type, {});
            return QCoro::waitFor(asking);
        };
        EXPECT_EQ(ask(SwayIpc::getTree), SwayIpcConnection::Reply(SwayIpcConnection::noAnswer()));
        EXPECT_EQ(payloadOf(ask(SwayIpc::runCommand)), QStringLiteral("answer 2"));
        EXPECT_EQ(payloadOf(ask(SwayIpc::getTree)), QStringLiteral("answer 3"));
        EXPECT_TRUE(connection.isOpen());
    }
}

TEST(SwayIpcConnection, AReplyOfAnotherTypeEndsTheConnectionAndTheNextQuestionConnectsAgain)
{
    FakeSway sway;
    sway.mistype(1);
    SwayIpcConnection connection(sway.path(), SwayIpcConnection::defaultAnswerTimeout);
    ASSERT_FALSE(QCoro::waitFor(connection.open()));
    const SwayIpcConnection::Reply mistyped = connection.askNow(SwayIpc::getTree, {});
    ASSERT_TRUE(std::holds_alternative<QString>(mistyped));
    EXPECT_TRUE(std::get<QString>(mistyped).contains(QStringLiteral("andere Anfrage")));
    EXPECT_FALSE(connection.isOpen());
    EXPECT_EQ(payloadOf(connection.askNow(SwayIpc::getTree, {})), QStringLiteral("answer 2"));
}

namespace {

QByteArray treeFocusing(qint64 id, qint32 pid, const QString &appId)
{
    return QStringLiteral(R"({"type":"root","nodes":[{"type":"output","nodes":[{"type":"workspace","nodes":[)"
                          R"({"type":"con","id":%1,"pid":%2,"app_id":"%3","focused":true,"nodes":[],"floating_nodes":[]}]}]}]})")
        .arg(id)
        .arg(pid)
        .arg(appId)
        .toUtf8();
}

// A sway for the active window: get_tree answers with the tree it is given, and while it is told
// to be late it holds each get_tree unanswered until it is told to answer again; commands are
// recorded.
class LateSway final : public StandInSway {
public:
    LateSway() : StandInSway(QStringLiteral("sway-late")) { start(); }
    ~LateSway() override { finish(); }

    void setTree(const QByteArray &tree)
    {
        QMutexLocker lock(&m_mutex);
        m_tree = tree;
    }
    void beLate() { m_late = true; }
    // Answers what it held, with the tree it has now, and every question from then on.
    void answerAgain()
    {
        QMetaObject::invokeMethod(this, [this] {
            m_late = false;
            QMutexLocker lock(&m_mutex);
            for (QLocalSocket *socket : std::exchange(m_held, {}))
                socket->write(SwayIpcFrames::encode(SwayIpc::getTree, m_tree));
        }, Qt::BlockingQueuedConnection);
    }
    // An event to the connection that subscribed.
    void sendEvent(std::uint32_t type, const QByteArray &payload)
    {
        QMetaObject::invokeMethod(this, [this, type, payload] {
            if (m_subscriber)
                m_subscriber->write(SwayIpcFrames::encode(type, payload));
        }, Qt::BlockingQueuedConnection);
    }
    int held() const
    {
        QMutexLocker lock(&m_mutex);
        return int(m_held.size());
    }
    QStringList commands() const
    {
        QMutexLocker lock(&m_mutex);
        return m_commands;
    }

private:
    void answer(QLocalSocket *socket, const SwayIpcMessage &message) override
    {
        if (message.type == SwayIpc::getTree) {
            if (m_late)
                m_held.push_back(socket);
            else
                socket->write(SwayIpcFrames::encode(SwayIpc::getTree, m_tree));
        } else if (message.type == SwayIpc::runCommand) {
            m_commands << QString::fromUtf8(message.payload);
            socket->write(SwayIpcFrames::encode(SwayIpc::runCommand, QByteArrayLiteral("[{\"success\":true}]")));
        } else {
            if (message.type == SwayIpc::subscribe)
                m_subscriber = socket;
            socket->write(SwayIpcFrames::encode(message.type, QByteArrayLiteral("{\"success\":true}")));
        }
    }

    QByteArray m_tree = treeFocusing(1, 1, QStringLiteral("foot"));
    std::vector<QLocalSocket *> m_held;
    QLocalSocket *m_subscriber = nullptr;
    QStringList m_commands;
    std::atomic<bool> m_late{false};
};

// Long beside any turn of the test's own, so that a question that waited for sway would show.
constexpr std::chrono::milliseconds kSwayBound{3000};

} // namespace

// At the start sway answers after the bound: the window route is not lost for the session; once
// sway answers, the next question finds the window in front.
TEST(ActiveWindowsSway, ASwayThatAnswersLateAtTheStartIsAskedAgainWhenNextNeeded)
{
    LateSway sway;
    sway.setTree(treeFocusing(7, 4711, QStringLiteral("org.gnome.gedit")));
    sway.beLate();
    ActiveWindowsSway windows(SwaySession(sway.path()), kShortAnswerTimeout);
    EXPECT_FALSE(QCoro::waitFor(windows.open())) << "late is no refusal: the route stays";
    EXPECT_FALSE(windows.isAvailable());
    EXPECT_EQ(windows.active(), std::nullopt);

    sway.answerAgain();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return windows.active() == ActiveWindows::WindowId(7); }))
        << "asked again when next needed";
    EXPECT_TRUE(windows.isAvailable());
    EXPECT_EQ(windows.facts(7)->appId, QStringLiteral("org.gnome.gedit"));
    EXPECT_EQ(windows.lastOther(), ActiveWindows::WindowId(7));
}

// While sway holds its answers, the questions of an insertion answer at once from what sway said
// last, and the activation is sent without waiting; the late tree then serves.
TEST(ActiveWindowsSway, TheQuestionsOfAnInsertionDoNotWaitForSway)
{
    LateSway sway;
    sway.setTree(treeFocusing(7, 4711, QStringLiteral("org.gnome.gedit")));
    ActiveWindowsSway windows(SwaySession(sway.path()), kSwayBound);
    ASSERT_FALSE(QCoro::waitFor(windows.open()));
    ASSERT_EQ(windows.active(), ActiveWindows::WindowId(7));

    // The focus goes to another workspace; sway holds the tree the source asks for then.
    sway.beLate();
    sway.setTree(treeFocusing(9, 4712, QStringLiteral("foot")));
    sway.sendEvent(SwayIpc::workspaceEvent, QByteArrayLiteral("{\"change\":\"focus\"}"));
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        (void)windows.active();
        return sway.held() == 1;
    })) << "the tree is asked for again";

    QElapsedTimer asked;
    asked.start();
    const struct {
        const char *name;
        std::function<bool()> answers;
    } questions[] = {
        {"active", [&] { return windows.active() == ActiveWindows::WindowId(7); }},
        {"facts", [&] { return windows.facts(7) && windows.facts(7)->pid == 4711; }},
        {"requestActivation", [&] { return windows.requestActivation(9); }},
    };
    for (const auto &question : questions)
        EXPECT_TRUE(question.answers()) << question.name;
    EXPECT_LT(asked.elapsed(), kSwayBound.count() / 2) << "none waited for sway's answer";
    EXPECT_EQ(sway.held(), 1);

    sway.answerAgain();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return windows.active() == ActiveWindows::WindowId(9); }))
        << "the late tree serves";
    EXPECT_EQ(windows.facts(9)->appId, QStringLiteral("foot"));
    EXPECT_TRUE(sway.commands().contains(QStringLiteral("[con_id=9] focus")));
}
