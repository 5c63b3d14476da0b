// Text insertion on a private desktop: the target program's fields, read back through AT-SPI, and
// the real CLIPBOARD, which this test process owns while the target pulls the text from it.

#include "support/DesktopHarness.h"
#include "support/DesktopNeeds.h"
#include "support/DesktopTarget.h"
#include "support/DesktopWindows.h"
#include "support/InsertRun.h"
#include "support/LinuxInsertion.h"
#include "support/LogReader.h"
#include "support/TestSupport.h"
#include "support/XTestKeys.h"
#include "system/TextInserter.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <poll.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

using namespace std::chrono_literals;
using Outcome = TextInserter::Outcome;

namespace {

// Owns the CLIPBOARD on a connection and a thread of its own, as a hostile program would: offers
// plain text and `types` large types, answers the text at once and each large type never
// (silent) or with an INCR transfer that never ends (endless). Counts what it was asked and sent.
class HostileClipboardOwner {
public:
    enum class Mode { silent, endless };
    static constexpr int chunk = 256 * 1024;

    HostileClipboardOwner(Mode mode, int types) : m_mode(mode), m_types(types)
    {
        m_thread = std::thread([this] { run(); });
        TestSupport::waitUntil([this] { return m_ready.load(); });
    }
    ~HostileClipboardOwner()
    {
        m_stop = true;
        m_thread.join();
    }

    bool owns() const { return m_owns; }
    std::atomic<int> largeRequests{0};
    std::atomic<qint64> bytesSent{0};

private:
    template <typename T>
    using Reply = std::unique_ptr<T, decltype(&std::free)>;

    xcb_atom_t atom(xcb_connection_t *c, const QByteArray &name)
    {
        const Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(name.size()), name.constData()), nullptr), &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    void notify(xcb_connection_t *c, const xcb_selection_request_event_t &request, xcb_atom_t property)
    {
        xcb_selection_notify_event_t event{};
        event.response_type = XCB_SELECTION_NOTIFY;
        event.time = request.time;
        event.requestor = request.requestor;
        event.selection = request.selection;
        event.target = request.target;
        event.property = property;
        xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    }

    void run()
    {
        xcb_connection_t *c = xcb_connect(nullptr, nullptr);
        const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> owned(c, &xcb_disconnect);
        if (xcb_connection_has_error(c)) {
            m_ready = true;
            return;
        }
        const xcb_window_t window = xcb_generate_id(c);
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t clipboard = atom(c, "CLIPBOARD"), targets = atom(c, "TARGETS"), utf8 = atom(c, "UTF8_STRING"),
                         incr = atom(c, "INCR");
        std::vector<xcb_atom_t> offered{targets, utf8};
        for (int i = 0; i < m_types; ++i)
            offered.push_back(atom(c, "application/x-gross-" + QByteArray::number(i)));
        xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
        const Reply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr), &std::free);
        m_owns = owner && owner->owner == window;
        m_ready = true;
        // The transfers under way: requestor's window → its property and type.
        std::map<xcb_window_t, std::pair<xcb_atom_t, xcb_atom_t>> transfers;
        const QByteArray block(chunk, 'x');
        while (!m_stop) {
            pollfd ready{xcb_get_file_descriptor(c), POLLIN, 0};
            ::poll(&ready, 1, 20);
            while (xcb_generic_event_t *raw = xcb_poll_for_event(c)) {
                const Reply<xcb_generic_event_t> event(raw, &std::free);
                const int kind = raw->response_type & 0x7f;
                if (kind == XCB_SELECTION_REQUEST) {
                    const auto &request = *reinterpret_cast<const xcb_selection_request_event_t *>(raw);
                    if (request.target == targets) {
                        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, request.property, XCB_ATOM_ATOM, 32,
                                            std::uint32_t(offered.size()), offered.data());
                        notify(c, request, request.property);
                    } else if (request.target == utf8) {
                        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, request.property, utf8, 8, 5, "Notiz");
                        notify(c, request, request.property);
                    } else if (std::find(offered.begin(), offered.end(), request.target) != offered.end()) {
                        ++largeRequests;
                        if (m_mode == Mode::silent)
                            continue;
                        const std::uint32_t announced = 60 * 1024 * 1024;
                        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                        xcb_change_window_attributes(c, request.requestor, XCB_CW_EVENT_MASK, &events);
                        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, request.property, incr, 32, 1, &announced);
                        transfers[request.requestor] = {request.property, request.target};
                        notify(c, request, request.property);
                    } else {
                        notify(c, request, XCB_ATOM_NONE);
                    }
                } else if (kind == XCB_PROPERTY_NOTIFY) {
                    const auto &change = *reinterpret_cast<const xcb_property_notify_event_t *>(raw);
                    const auto found = transfers.find(change.window);
                    if (change.state != XCB_PROPERTY_DELETE || found == transfers.end() || found->second.first != change.atom)
                        continue;
                    // Another chunk whenever the reader took one, and never the empty one that ends it.
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, change.window, change.atom, found->second.second, 8, chunk,
                                        block.constData());
                    bytesSent += chunk;
                }
            }
            xcb_flush(c);
        }
    }

    const Mode m_mode;
    const int m_types;
    std::thread m_thread;
    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_owns{false};
};

class TextInsertionDesktopTest : public ::testing::Test, protected LinuxInsertion {
protected:
    void SetUp() override
    {
        using Need = DesktopNeeds::Need;
        if (const auto why = DesktopNeeds::unmet({Need::harness, Need::trustedAccessibility, Need::xtest}))
            GTEST_SKIP() << *why;
        ASSERT_TRUE(target.start());
    }

    std::optional<Outcome> insert(const QString &text)
    {
        auto run = std::make_shared<InsertRun>();
        auto task = runInsert(&inserter, text, run);
        EXPECT_TRUE(TestSupport::waitUntil([&] { return run->done; }, 10s));
        EXPECT_FALSE(run->error.has_value()) << run->error.value_or(QString()).toStdString();
        return run->outcome;
    }

    DesktopTarget target;
};

TEST_F(TextInsertionDesktopTest, InsertsIntoSingleAndMultiLineFieldsAndVerifiesIt)
{
    const struct {
        const char *field;
        const char *before;
        const char *text;
    } cases[] = {
        {"line", "Betreff: ", "Anhörung am 5. März – Grüße"},
        {"text", "Aktenvermerk\n", "Herr Maier rief an.\nRückruf erbeten ✓"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        const QString field = QString::fromLatin1(c.field);
        ASSERT_TRUE(target.focus(field));
        ASSERT_TRUE(target.setValue(field, QString::fromUtf8(c.before)));
        EXPECT_EQ(insert(QString::fromUtf8(c.text)), Outcome::inserted);
        // At the cursor, which the target leaves at the end of a line edit and at the start of a
        // plain-text edit.
        const auto value = target.value(field);
        ASSERT_TRUE(value.has_value());
        EXPECT_TRUE(value->contains(QString::fromUtf8(c.text))) << value->toStdString();
        EXPECT_EQ(value->size(), QString::fromUtf8(c.before).size() + QString::fromUtf8(c.text).size());
    }
}

TEST_F(TextInsertionDesktopTest, PasswordFieldIsRefused)
{
    ASSERT_TRUE(target.focus(QStringLiteral("password")));
    LogReader::clear();
    EXPECT_EQ(insert(QStringLiteral("gesprochenes Geheimnis")), Outcome::notInserted);
    // Refused before any keystroke was made, so nothing can arrive later.
    EXPECT_TRUE(LogReader::text().contains(QStringLiteral("Passwortfeld – Text nicht eingefügt"))) << LogReader::text().toStdString();
    EXPECT_EQ(target.value(QStringLiteral("password")), QString());
    EXPECT_EQ(pasteboard.data(0, QStringLiteral("text/plain")), QByteArray("gesprochenes Geheimnis"))
        << "the text waits on the clipboard instead";
}

TEST_F(TextInsertionDesktopTest, ClipboardComesBackWithItsPreviousContents)
{
    pasteboard.writeItems({{{QStringLiteral("text/plain"), "vorher"}, {QStringLiteral("text/html"), "<b>vorher</b>"}}});
    ASSERT_TRUE(target.focus(QStringLiteral("line")));
    ASSERT_TRUE(target.setValue(QStringLiteral("line"), QString()));
    EXPECT_EQ(insert(QStringLiteral("diktiert ")), Outcome::inserted);

    EXPECT_EQ(pasteboard.data(0, QStringLiteral("text/plain")), QByteArray("vorher"));
    EXPECT_EQ(pasteboard.data(0, QStringLiteral("text/html")), QByteArray("<b>vorher</b>"));
    // And another application pastes the old contents again.
    ASSERT_FALSE(poster.pasteNow(KeyPoster::PasteKeys::controlV));
    EXPECT_TRUE(target.waitForValue(QStringLiteral("line"), QStringLiteral("diktiert vorher")))
        << target.lastChange(QStringLiteral("line")).toStdString();
}

TEST_F(TextInsertionDesktopTest, TwoDictationsInARowAreSeparatedByOneBlank)
{
    const QString field = QStringLiteral("line");
    ASSERT_TRUE(target.focus(field));
    ASSERT_TRUE(target.setValue(field, QString()));
    EXPECT_EQ(insert(QStringLiteral("Das hat er nicht getan.")), Outcome::inserted);
    EXPECT_EQ(insert(QStringLiteral("Wir sehen weiter.")), Outcome::inserted);
    EXPECT_TRUE(target.waitForValue(field, QStringLiteral("Das hat er nicht getan. Wir sehen weiter.")))
        << target.lastChange(field).toStdString();
}

// Another program offers 40 large types and either never hands them over or streams one without
// end: saving the clipboard before a paste takes the text and stops at one budget for all types.
TEST_F(TextInsertionDesktopTest, AHostileClipboardOwnerIsSavedWithinOneBudget)
{
    for (const auto mode : {HostileClipboardOwner::Mode::silent, HostileClipboardOwner::Mode::endless}) {
        SCOPED_TRACE(mode == HostileClipboardOwner::Mode::silent ? "silent" : "endless");
        HostileClipboardOwner owner(mode, 40);
        ASSERT_TRUE(owner.owns());
        ASSERT_TRUE(TestSupport::waitUntil([&] {
            const auto types = pasteboard.itemTypes();
            return !types.empty() && types.front().size() > 40;
        })) << "Qt lists the offered types";
        LogReader::clear();

        const TextInserter::PasteboardSnapshot snapshot = inserter.capturePasteboard();

        ASSERT_EQ(snapshot.items.size(), 1u);
        EXPECT_EQ(snapshot.items[0].size(), 1u) << "the text alone";
        EXPECT_EQ(snapshot.items[0].begin()->second, QByteArray("Notiz"));
        EXPECT_EQ(owner.largeRequests.load(), 1) << "once one type did not fit, no other was asked for";
        EXPECT_LE(owner.bytesSent.load(), TextInserter::captureBytes + HostileClipboardOwner::chunk);
        const QStringList log = LogReader::messages(QStringLiteral("insert"));
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].startsWith(QStringLiteral("Zwischenablage nur zum Teil gesichert"))) << log[0].toStdString();
    }
}

// The window manager's window menu (Alt+Space in openbox) holds the keyboard: a paste would go to
// the menu, and the field could still be read unchanged or not at all.
TEST_F(TextInsertionDesktopTest, AnOpenWindowMenuGetsNoPasteAndTheTextIsNotTakenAsDelivered)
{
    XTestKeys keys;
    ASSERT_TRUE(keys.isOpen());
    const QString field = QStringLiteral("line");
    ASSERT_TRUE(target.focus(field));
    ASSERT_TRUE(target.setValue(field, QStringLiteral("vorher")));
    // The window menu is the active window's: until the window manager has made the freshly started
    // target active, Alt+Space opens nothing.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return DesktopWindows::activeWindowBelongsTo(target.pid()); }));
    // The first keys this test's XTest device sends switch the core keyboard to it: the server
    // announces a new key mapping, the window manager takes its key grabs off and on again while it
    // reads it, and a press that arrives in between is lost. So the menu is asked for until it holds
    // the keyboard.
    constexpr int kMenuAttempts = 5;
    const auto openWindowMenu = [&] {
        for (int attempt = 0; attempt < kMenuAttempts; ++attempt) {
            if (!keys.down(QStringLiteral("Alt_L")) || !keys.tap(QStringLiteral("space")) || !keys.up(QStringLiteral("Alt_L")))
                return false;
            if (TestSupport::waitUntil([&] { return poster.keyboardHeldElsewhere(); }, std::chrono::seconds(1)))
                return true;
        }
        return false;
    };
    if (!openWindowMenu())
        GTEST_SKIP() << "the window manager shows no window menu on Alt+Space";

    LogReader::clear();
    EXPECT_EQ(insert(QStringLiteral("Diktat ins Menü")), Outcome::notInserted);
    EXPECT_TRUE(LogReader::messages(QStringLiteral("insert"))
                    .contains(QStringLiteral("Ein anderes Programm hält die Tastatur (ein Menü ist offen) – Text nicht eingefügt.")));

    ASSERT_TRUE(keys.down(QStringLiteral("Escape")) && keys.up(QStringLiteral("Escape")));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !poster.keyboardHeldElsewhere(); })) << "the menu closes";
    EXPECT_EQ(target.value(field), QStringLiteral("vorher"));
}

} // namespace
