#include "system/TextInserter.h"

#include "PermissionsFixture.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/FakeKeyPoster.h"
#include "platform/fakes/FakePasteboard.h"
#include "support/Fields.h"
#include "support/InsertRun.h"
#include "support/LogReader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace std::chrono_literals;
using Outcome = TextInserter::Outcome;

namespace {

const QString plain = Pasteboard::plainTextType;
const QString rtf = QStringLiteral("text/rtf");
const QString png = QStringLiteral("image/png");

class TextInserterTest : public ::testing::Test {
public:
    void SetUp() override
    {
        LogReader::clear();
        // The target application: a paste appends the clipboard's text to the focused field.
        workspace.frontmost = RunningApplication{editorPid, QStringLiteral("Editor"), QStringLiteral("org.example.Editor")};
        pasting = poster.pasted.subscribe([this] {
            if (pasteArrives && target && pasteboard.string())
                Fields::setValue(*target, Fields::value(*target) + *pasteboard.string());
        });
    }

    // Every insertion a test left waiting on the test clock runs to its end: no coroutine stays
    // suspended for good.
    void TearDown() override
    {
        for (int round = 0; round < 3; ++round)
            advance(std::chrono::hours(1));
    }

    std::shared_ptr<InsertRun> start(const QString &text, double restoreDelay = TextInserter::defaultRestoreDelay)
    {
        auto run = std::make_shared<InsertRun>();
        tasks.push_back(runInsert(&inserter, text, run, restoreDelay));
        return run;
    }

    // Sleepers resume in a later turn of the event loop.
    void advance(std::chrono::milliseconds step)
    {
        clock.advance(step);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    FakePasteboard pasteboard;
    FakeKeyPoster poster;
    std::shared_ptr<FakeAccessibleElement> focus(const QString &value)
    {
        target = Fields::focus(accessibility, value);
        return target;
    }

    // A focused element of another role, named as the desktop names it, neither editable nor text.
    std::shared_ptr<FakeAccessibleElement> focusRole(AccessibleRole role, const QString &roleName)
    {
        auto element = focus({});
        element->role = role;
        element->roleName = roleName;
        element->states = AccessibleStates{.focused = true};
        return element;
    }

    static constexpr qint32 editorPid = 4711;
    FakeAccessibility accessibility;
    FakeWorkspace workspace;
    PermissionsFixture permissions{&accessibility, &workspace};
    // The field a paste lands in.
    std::shared_ptr<FakeAccessibleElement> target;
    FakeClock clock;
    ContextDetector context{workspace, accessibility};
    TextInserter inserter{pasteboard, poster, context, workspace, permissions.manager(), clock};
    bool pasteArrives = true;
    Subscription pasting;
    std::vector<QCoro::Task<>> tasks;
};

TEST_F(TextInserterTest, WithoutTrustItThrowsAndAnEmptyTextTouchesNothing)
{
    focus(QStringLiteral("vorher"));
    pasteboard.setContents({{{plain, "alt"}}});

    permissions.setTrusted(false);
    auto refused = start(QStringLiteral("Hallo"));
    ASSERT_TRUE(refused->done) << "the refusal comes before any wait";
    EXPECT_EQ(refused->error, QStringLiteral("Ohne Bedienungshilfen-Berechtigung kann nicht eingefügt werden."));
    auto emptyRefused = start(QString());
    EXPECT_TRUE(emptyRefused->error.has_value());

    permissions.setTrusted(true);
    auto empty = start(QString());
    ASSERT_TRUE(empty->done);
    EXPECT_EQ(empty->outcome, Outcome::inserted);
    EXPECT_TRUE(pasteboard.transcript().isEmpty());
    EXPECT_TRUE(poster.transcript().isEmpty());
}

TEST_F(TextInserterTest, PastesVerifiesAndRestoresEveryItemAfterTheDelay)
{
    auto field = focus(QStringLiteral("Sehr geehrte "));
    // Two items, the first with a type whose data cannot be read.
    pasteboard.setContents({
        {{plain, "Notiz"}, {rtf, "{\\rtf1 Notiz}"}, {QStringLiteral("x-broken"), std::nullopt}},
        {{png, QByteArray("\x89PNG", 4)}},
    });
    const TextInserter::PasteboardSnapshot before = inserter.capturePasteboard();
    ASSERT_EQ(before.items.size(), 2u);
    EXPECT_EQ(before.items[0].size(), 2u) << "an unreadable type is not kept";

    auto run = start(QStringLiteral("Damen und Herren"));
    EXPECT_EQ(pasteboard.string(), QStringLiteral("Damen und Herren"));
    EXPECT_TRUE(poster.transcript().isEmpty()) << "the keystroke waits 50 ms for the clipboard";
    advance(49ms);
    EXPECT_TRUE(poster.transcript().isEmpty());
    advance(1ms);
    EXPECT_EQ(poster.transcript(), QStringList{QStringLiteral("paste(Control+V)")});

    // The clipboard comes back 0.55 s after the keystroke, not earlier.
    advance(250ms);
    advance(299ms);
    EXPECT_FALSE(run->done);
    EXPECT_EQ(pasteboard.string(), QStringLiteral("Damen und Herren"));
    advance(1ms);
    ASSERT_TRUE(run->done);
    EXPECT_EQ(run->outcome, Outcome::inserted);
    EXPECT_EQ(Fields::value(*field), QStringLiteral("Sehr geehrte Damen und Herren"));
    EXPECT_EQ(inserter.capturePasteboard(), before);
    EXPECT_EQ(pasteboard.transcript(), (QStringList{QStringLiteral("clear"), QStringLiteral("setString(Damen und Herren)"),
                                                    QStringLiteral("clear"), QStringLiteral("writeItems(2)")}));
}

// A desktop that offers the new text late (mutter taking an X11 owner over): the keys wait for it,
// in steps, but not for ever.
TEST_F(TextInserterTest, TheKeystrokeWaitsUntilTheDesktopOffersTheText)
{
    focus(QStringLiteral("a"));
    pasteboard.unofferedAnswers = 3;
    start(QStringLiteral("b"));
    advance(50ms);
    for (int step = 0; step < 3; ++step) {
        EXPECT_TRUE(poster.transcript().isEmpty()) << step;
        advance(TextInserter::offerStep);
    }
    EXPECT_EQ(poster.transcript(), QStringList{QStringLiteral("paste(Control+V)")});

    // The first run's check and restore come first, then the second run's longest wait.
    pasteboard.unofferedAnswers = 1000000;
    start(QStringLiteral("c"));
    const auto secondKeys = [&] {
        for (int i = 0; i < 300 && poster.transcript().size() < 2; ++i)
            advance(TextInserter::offerStep);
        return poster.transcript().size() == 2;
    };
    ASSERT_TRUE(secondKeys()) << "the keys go out after the longest wait";
    EXPECT_TRUE(LogReader::text().contains(QStringLiteral("noch nicht angeboten")));
}

// Control+V is a key of its own in a terminal; it pastes with Control+Shift+V.
TEST_F(TextInserterTest, ATerminalGetsItsOwnPasteKeys)
{
    workspace.frontmost->isTerminal = true;
    auto field = focus(QStringLiteral("$ "));
    auto run = start(QStringLiteral("ls"));
    advance(50ms);
    EXPECT_EQ(poster.transcript(), QStringList{QStringLiteral("paste(Control+Shift+V)")});
    advance(250ms);
    advance(300ms);
    ASSERT_TRUE(run->done);
    EXPECT_EQ(run->outcome, Outcome::inserted);
    EXPECT_TRUE(LogReader::messages(QStringLiteral("insert"))
                    .contains(QStringLiteral("Terminal im Vordergrund – eingefügt wird mit Strg+Umschalt+V.")));
}

TEST_F(TextInserterTest, UnchangedFieldLeavesTheTextOnTheClipboard)
{
    focus(QStringLiteral("Fertig"));
    pasteboard.setContents({{{plain, "alt"}}});
    pasteArrives = false;

    auto run = start(QStringLiteral("Herr Maier kommt"));
    advance(50ms);
    advance(250ms);
    ASSERT_TRUE(run->done) << "no further wait once the field is seen unchanged";
    EXPECT_EQ(run->outcome, Outcome::notInserted);
    ASSERT_EQ(pasteboard.contents().size(), 1u);
    ASSERT_EQ(pasteboard.contents()[0].size(), 1u);
    EXPECT_EQ(pasteboard.string(), QStringLiteral("Herr Maier kommt"));
    EXPECT_EQ(LogReader::messages(QStringLiteral("insert")),
              QStringList{QStringLiteral("Einfügen nicht angekommen – Text bleibt in der Zwischenablage.")});
    EXPECT_FALSE(inserter.isInserting());
}

TEST_F(TextInserterTest, UnreadableFieldsGiveUnconfirmedAndTheClipboardBack)
{
    const struct {
        const char *name;
        std::function<void(TextInserterTest &)> arrange;
        Outcome expected;
    } cases[] = {
        {"no focused element", [](TextInserterTest &t) { Fields::unfocus(t.accessibility); }, Outcome::unconfirmed},
        {"no text interface", [](TextInserterTest &t) { Fields::removeValue(*t.focus({})); }, Outcome::unconfirmed},
        {"text not answered", [](TextInserterTest &t) { t.focus({})->text = AccessibilityError::notResponding; },
         Outcome::unconfirmed},
        // The system-wide lookup fails, the frontmost application's own element answers.
        {"focus through the application",
         [](TextInserterTest &t) {
             auto field = t.focus(QStringLiteral("x"));
             t.accessibility.addApplication(editorPid, QStringLiteral("Editor"))->focus = AccessibleElementRef(field);
             Fields::unfocus(t.accessibility);
         },
         Outcome::inserted},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        target.reset();
        c.arrange(*this);
        pasteboard.setContents({});
        auto run = start(QStringLiteral("neu"));
        advance(50ms);
        advance(250ms);
        advance(300ms);
        ASSERT_TRUE(run->done);
        EXPECT_EQ(run->outcome, c.expected);
        EXPECT_TRUE(pasteboard.contents().empty()) << "an empty clipboard is empty again";
    }
}

TEST_F(TextInserterTest, RestoreDelayCountsFromTheKeystrokeAndNeverBeforeTheCheck)
{
    const struct {
        double delay;
        int restoreAfterCheckMs;
    } cases[] = {
        {0.55, 300}, {1.0, 750}, {0.25, 0}, {0.1, 0}, {-2.0, 0}, {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.delay);
        focus(QStringLiteral("a"));
        pasteboard.setContents({{{plain, "alt"}}});
        auto run = start(QStringLiteral("b"), c.delay);
        advance(50ms);
        advance(250ms);
        if (c.restoreAfterCheckMs > 0) {
            advance(std::chrono::milliseconds(c.restoreAfterCheckMs - 1));
            EXPECT_FALSE(run->done);
            advance(1ms);
        } else {
            advance(0ms);
        }
        ASSERT_TRUE(run->done);
        EXPECT_EQ(pasteboard.string(), QStringLiteral("alt"));
    }
}

// Two dictations finishing close together: without taking turns the second one's snapshot would
// hold the first one's text, and that is what the user would find on the clipboard afterwards.
TEST_F(TextInserterTest, OverlappingInsertionsTakeTurnsAndTheUsersClipboardSurvives)
{
    auto field = focus(QString());
    pasteboard.setContents({{{plain, "Benutzer"}}});

    auto first = start(QStringLiteral("eins "));
    auto second = start(QStringLiteral("zwei"));
    EXPECT_TRUE(inserter.isInserting());
    EXPECT_EQ(pasteboard.string(), QStringLiteral("eins "));
    advance(50ms);
    advance(250ms);
    EXPECT_EQ(poster.transcript().size(), 1) << "the second keystroke waits for the first restore";
    advance(300ms);
    ASSERT_TRUE(first->done);
    EXPECT_EQ(first->outcome, Outcome::inserted);
    EXPECT_EQ(pasteboard.string(), QStringLiteral("zwei")) << "the second insertion starts right after the restore";

    advance(50ms);
    advance(250ms);
    advance(300ms);
    ASSERT_TRUE(second->done);
    EXPECT_EQ(second->outcome, Outcome::inserted);
    EXPECT_EQ(Fields::value(*field), QStringLiteral("eins zwei"));
    EXPECT_EQ(pasteboard.string(), QStringLiteral("Benutzer"));
    EXPECT_FALSE(inserter.isInserting());
}

TEST_F(TextInserterTest, PasswordFieldGetsNoPaste)
{
    auto field = focus(QString());
    field->role = AccessibleRole::passwordField;
    pasteboard.setContents({{{plain, "Benutzer"}}});

    auto run = start(QStringLiteral("geheim gesprochen"));
    ASSERT_TRUE(run->done);
    EXPECT_EQ(run->outcome, Outcome::notInserted);
    EXPECT_TRUE(poster.transcript().isEmpty());
    EXPECT_EQ(pasteboard.string(), QStringLiteral("geheim gesprochen"));
    EXPECT_FALSE(inserter.isInserting());
}

// A menu, a button or a menu that holds the keyboard is no place for text: the keystroke would
// pick an entry or vanish, and "could not be checked" would hide the lost text.
TEST_F(TextInserterTest, NoTextPlaceInFrontGetsNoKeystrokeAndEndsAsNotInserted)
{
    const struct {
        const char *name;
        std::function<void(TextInserterTest &)> arrange;
        const char *log;
    } cases[] = {
        {"a menu", [](TextInserterTest &t) { t.focusRole(AccessibleRole::menu, QStringLiteral("menu")); },
         "Im Vordergrund ist kein Textfeld (Rolle: menu) – Text nicht eingefügt."},
        {"a menu item", [](TextInserterTest &t) { t.focusRole(AccessibleRole::menuItem, QStringLiteral("menu item")); },
         "Im Vordergrund ist kein Textfeld (Rolle: menu item) – Text nicht eingefügt."},
        {"a push button",
         [](TextInserterTest &t) { t.focusRole(AccessibleRole::button, QStringLiteral("push button")); },
         "Im Vordergrund ist kein Textfeld (Rolle: push button) – Text nicht eingefügt."},
        // An About dialog: its website link, and its Close button after Tab.
        {"a link", [](TextInserterTest &t) { t.focusRole(AccessibleRole::link, QStringLiteral("link")); },
         "Im Vordergrund ist kein Textfeld (Rolle: link) – Text nicht eingefügt."},
        {"a label holding a link", [](TextInserterTest &t) { t.focusRole(AccessibleRole::label, QStringLiteral("label"))->text = QStringLiteral("Zur Webseite"); },
         "Im Vordergrund ist kein Textfeld (Rolle: label) – Text nicht eingefügt."},
        {"a dialog frame", [](TextInserterTest &t) { t.focusRole(AccessibleRole::dialog, QStringLiteral("dialog")); },
         "Im Vordergrund ist kein Textfeld (Rolle: dialog) – Text nicht eingefügt."},
        {"a role without a name", [](TextInserterTest &t) { t.focusRole(AccessibleRole::tab, {})->roleName = AccessibilityError::notResponding; },
         "Im Vordergrund ist kein Textfeld (Rolle: unbekannt) – Text nicht eingefügt."},
        {"the window manager's menu over a text field",
         [](TextInserterTest &t) {
             t.focus(QStringLiteral("vorher"));
             t.poster.keyboardHeld = true;
         },
         "Ein anderes Programm hält die Tastatur (ein Menü ist offen) – Text nicht eingefügt."},
        {"the window manager's menu, no accessible focus",
         [](TextInserterTest &t) {
             Fields::unfocus(t.accessibility);
             t.poster.keyboardHeld = true;
         },
         "Ein anderes Programm hält die Tastatur (ein Menü ist offen) – Text nicht eingefügt."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LogReader::clear();
        poster.keyboardHeld = false;
        c.arrange(*this);
        pasteboard.setContents({{{plain, "alt"}}});
        const qsizetype keystrokes = poster.transcript().size();
        auto run = start(QStringLiteral("Diktat"));
        ASSERT_TRUE(run->done) << "refused before any wait";
        EXPECT_EQ(run->outcome, Outcome::notInserted);
        EXPECT_EQ(poster.transcript().size(), keystrokes);
        EXPECT_EQ(pasteboard.string(), QStringLiteral("alt")) << "the clipboard is the rescue's to fill";
        EXPECT_EQ(LogReader::messages(QStringLiteral("insert")), QStringList{QString::fromUtf8(c.log)});
        EXPECT_FALSE(inserter.isInserting());
    }
}

// A focus that plainly takes no text is known by its role and its states together; where either
// is unknown, or the element is editable whatever its role, the paste goes ahead as before.
TEST(TextInserterDecision, NoTextOnlyWhereRoleAndStatesBothSaySo)
{
    using R = AccessibleRole;
    const AccessibleStates plain{.focused = true};
    const AccessibleStates editable{.editable = true, .singleLine = true, .focused = true};
    const struct {
        R role;
        std::optional<AccessibleStates> states;
        bool noText;
    } cases[] = {
        {R::link, plain, true},      {R::button, plain, true},    {R::label, plain, true},
        {R::list, plain, true},      {R::listItem, plain, true},  {R::tab, plain, true},
        {R::dialog, plain, true},    {R::window, plain, true},    {R::application, plain, false},
        {R::menu, plain, true},      {R::menuItem, plain, true},
        // An editable element takes text whatever its role says (an editable label, a list cell).
        {R::label, editable, false}, {R::listItem, editable, false}, {R::button, editable, false},
        // States that cannot be read do not prove a refusal.
        {R::link, std::nullopt, false}, {R::button, std::nullopt, false},
        // Text roles, and roles that tell nothing, get the paste.
        {R::textField, plain, false}, {R::textArea, plain, false}, {R::comboBox, plain, false},
        {R::searchField, plain, false}, {R::webArea, plain, false}, {R::unknown, plain, false},
        {R::unknown, std::nullopt, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "role " << int(c.role) << (c.states ? (c.states->editable ? " editable" : " plain") : " states unknown"));
        EXPECT_EQ(TextInserter::takesNoText(c.role, c.states), c.noText);
    }
}

TEST_F(TextInserterTest, AFocusNotKnownToRefuseTextGetsThePasteAsBefore)
{
    const struct {
        const char *name;
        std::function<void(TextInserterTest &)> arrange;
    } cases[] = {
        {"no accessible focus", [](TextInserterTest &t) { Fields::unfocus(t.accessibility); }},
        {"a button whose states do not answer",
         [](TextInserterTest &t) { t.focusRole(AccessibleRole::button, QStringLiteral("push button"))->states = AccessibilityError::notResponding; }},
        {"a focus whose role does not answer", [](TextInserterTest &t) { t.focus({})->role = AccessibilityError::notResponding; }},
        {"an editable list item", [](TextInserterTest &t) { t.focus({})->role = AccessibleRole::listItem; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LogReader::clear();
        c.arrange(*this);
        const qsizetype keystrokes = poster.transcript().size();
        auto run = start(QStringLiteral("Diktat"));
        advance(50ms);
        EXPECT_EQ(poster.transcript().size(), keystrokes + 1) << "pasted";
        advance(250ms);
        advance(300ms);
        ASSERT_TRUE(run->done);
        EXPECT_NE(run->outcome, Outcome::notInserted);
    }
}

TEST(TextInserterSeparation, OneBlankBetweenAWordBeforeTheCaretAndAWordDictated)
{
    const struct {
        const char *before;
        const char *text;
        const char *inserted;
    } cases[] = {
        {".", "Look we are", " Look we are"},
        {"o", "und", " und"},
        {"5", "3 Monate", " 3 Monate"},
        {",", "Ärger", " Ärger"},
        {":", "§ 1896", " § 1896"},    // a citation starts a word too
        {"gesare.", "§ 1814 BGB", " § 1814 BGB"},
        {"(", "§ 1896", "§ 1896"},
        {"o", ", sagte er", ", sagte er"},
        {" ", "Wort", "Wort"},
        {"\n", "Wort", "Wort"},
        {"\t", "Wort", "Wort"},
        {"(", "siehe", "siehe"},
        {"[", "sic", "sic"},
        {"„", "Zitat", "Zitat"},
        {"«", "Zitat", "Zitat"},
        {"\"", "Zitat", "Zitat"},
        {"'", "Zitat", "Zitat"},
        {"", "Anfang", "Anfang"},      // start of the field, or the field does not say
        {"x", "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TextInserter::separatedFrom(QString::fromUtf8(c.before), QString::fromUtf8(c.text)),
                  QString::fromUtf8(c.inserted))
            << c.before << "|" << c.text;
}

TEST_F(TextInserterTest, ASecondDictationAfterTheFirstGetsOneBlankWhereTheFieldShowsTheCaret)
{
    const struct {
        const char *name;
        std::optional<qint64> caret; // none: the field does not tell
        const char *value;
    } cases[] = {
        {"caret after the word", 11, "did not do. Look we are"},
        {"caret at the start", 0, "did not do.Look we are"},
        {"no caret known", std::nullopt, "did not do.Look we are"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto field = focus({});
        field->text = QStringLiteral("did not do.");
        if (c.caret)
            field->selection = AccessibleRange{*c.caret, 0};
        auto run = start(QStringLiteral("Look we are"));
        advance(50ms);
        advance(250ms);
        advance(300ms);
        ASSERT_TRUE(run->done);
        EXPECT_EQ(run->outcome, Outcome::inserted);
        EXPECT_EQ(Fields::value(*field), QString::fromUtf8(c.value));
    }
}

// A keystroke that was not sent pasted nothing: the text stays on the clipboard also where the
// field cannot be read, instead of counting as unconfirmed and losing the clipboard to the restore.
TEST_F(TextInserterTest, FailedKeystrokeEndsLikeAPasteThatDidNotArrive)
{
    const struct {
        const char *name;
        std::function<void(TextInserterTest &)> arrange;
    } cases[] = {
        {"a field that can be read", [](TextInserterTest &t) { t.focus(QStringLiteral("a")); }},
        {"no focused element", [](TextInserterTest &t) { Fields::unfocus(t.accessibility); }},
        {"a field without text interface", [](TextInserterTest &t) { Fields::removeValue(*t.focus({})); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LogReader::clear();
        c.arrange(*this);
        pasteboard.setContents({{{plain, "vorher"}}});
        poster.setFails(true);
        auto run = start(QStringLiteral("b"));
        advance(50ms);
        ASSERT_TRUE(run->done);
        EXPECT_EQ(run->outcome, Outcome::notInserted);
        // Long past the restore: nothing puts the earlier contents back over the text.
        advance(1s);
        EXPECT_EQ(pasteboard.string(), QStringLiteral("b"));
        EXPECT_EQ(LogReader::messages(QStringLiteral("insert")).first(),
                  QStringLiteral("Tastendruck zum Einfügen nicht gesendet: Tastendruck nicht erzeugt – Text bleibt in der "
                                 "Zwischenablage."));
        EXPECT_FALSE(inserter.isInserting());
    }
}

// A hostile owner offers 40 types of 60 MiB each: the capture keeps within one budget of bytes and
// time for all of them, the plain text first although it is offered last.
TEST_F(TextInserterTest, ACaptureKeepsWithinOneBudgetForAllTypes)
{
    struct Case {
        const char *name;
        std::chrono::milliseconds eachTakes;
        qsizetype expectedKept;
    };
    // One block shared by every type: the test itself holds 60 MiB, not 2.4 GB.
    const QByteArray block(60 * 1024 * 1024, 'x');
    const Case cases[] = {
        {"quick owner: the bytes run out", 0ms, 2},
        {"slow owner: the time runs out", 1000ms, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogReader::clear();
        FakePasteboard::Item offered;
        for (int i = 0; i < 40; ++i)
            offered.push_back({QStringLiteral("application/x-gross-%1").arg(i), block, c.eachTakes});
        offered.push_back({plain, QByteArray("Notiz"), 0ms});
        pasteboard.setContents({offered});
        pasteboard.clock = &clock;
        const qint64 start = clock.monotonicMs();

        const TextInserter::PasteboardSnapshot snapshot = inserter.capturePasteboard();
        pasteboard.clock = nullptr;

        EXPECT_LE(std::chrono::milliseconds(clock.monotonicMs() - start), TextInserter::captureTime);
        ASSERT_EQ(snapshot.items.size(), 1u);
        qsizetype bytes = 0;
        for (const auto &[type, data] : snapshot.items[0])
            bytes += data.size();
        EXPECT_LE(bytes, TextInserter::captureBytes);
        EXPECT_EQ(qsizetype(snapshot.items[0].size()), c.expectedKept) << "the text and one large type";
        EXPECT_EQ(snapshot.items[0].at(plain), QByteArray("Notiz"));
        EXPECT_EQ(pasteboard.reads().first(), plain) << "the text is saved first";
        EXPECT_EQ(pasteboard.reads().size(), 3) << "the text, one that fits, one that does not; the rest not asked for";
        const QStringList log = LogReader::messages(QStringLiteral("insert"));
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].startsWith(QStringLiteral("Zwischenablage nur zum Teil gesichert (höchstens 64 MiB und 1500 ms "
                                                     "zusammen), nicht gesichert: application/x-gross-1, ")))
            << log[0].toStdString();
        EXPECT_TRUE(log[0].endsWith(QStringLiteral("application/x-gross-39"))) << log[0].toStdString();
    }
}

// Whoever inserts (a law text from the lookup as well as a dictation), no control character
// reaches the field.
TEST_F(TextInserterTest, ControlCharactersNeverReachTheField)
{
    auto field = focus(QString());
    auto run = start(QStringLiteral("§ 1814\u001b[2J BGB\u202E\r\nAbs. 1"));
    advance(50ms);
    advance(250ms);
    advance(300ms);
    ASSERT_TRUE(run->done);
    EXPECT_EQ(run->outcome, Outcome::inserted);
    EXPECT_EQ(Fields::value(*field), QStringLiteral("§ 1814[2J BGB\nAbs. 1"));
}

TEST_F(TextInserterTest, PlaceInPasteboardLeavesOnlyThePlainText)
{
    pasteboard.setContents({{{plain, "a"}, {rtf, "b"}}, {{png, "c"}}});
    inserter.placeInPasteboard(QStringLiteral("Gerettet ✓"));
    ASSERT_EQ(pasteboard.contents().size(), 1u);
    EXPECT_EQ(pasteboard.contents()[0].size(), 1u);
    EXPECT_EQ(pasteboard.string(), QStringLiteral("Gerettet ✓"));

    inserter.restorePasteboard({});
    EXPECT_TRUE(pasteboard.contents().empty()) << "an empty snapshot leaves the clipboard empty";
}

} // namespace
