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

    // A focused element of another role, named as the desktop names it.
    void focusRole(const QString &role, const QString &roleName)
    {
        auto element = focus({});
        element->setRole(role);
        element->setString(AccessibilityAttribute::roleName, roleName);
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
        {"value not a string",
         [](TextInserterTest &t) { t.focus({})->set(AccessibilityAttribute::value, AccessibilityValue::of(qint64(3))); },
         Outcome::unconfirmed},
        {"no value attribute", [](TextInserterTest &t) { Fields::removeValue(*t.focus({})); }, Outcome::unconfirmed},
        // The system-wide lookup fails, the frontmost application's own element answers.
        {"focus through the application",
         [](TextInserterTest &t) {
             t.accessibility.addApplication(editorPid, QStringLiteral("Editor"))->setFocused(t.focus(QStringLiteral("x")));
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
    field->setRole(AccessibilityRole::textField, AccessibilityRole::secureTextField);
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
        {"a menu", [](TextInserterTest &t) { t.focusRole(AccessibilityRole::menu, QStringLiteral("menu")); },
         "Im Vordergrund ist kein Textfeld (Rolle: menu) – Text nicht eingefügt."},
        {"a menu item", [](TextInserterTest &t) { t.focusRole(AccessibilityRole::menuItem, QStringLiteral("menu item")); },
         "Im Vordergrund ist kein Textfeld (Rolle: menu item) – Text nicht eingefügt."},
        {"a push button",
         [](TextInserterTest &t) { t.focusRole(AccessibilityRole::button, QStringLiteral("push button")); },
         "Im Vordergrund ist kein Textfeld (Rolle: push button) – Text nicht eingefügt."},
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
        field->setText(QStringLiteral("did not do."));
        if (c.caret)
            field->set(AccessibilityAttribute::selectedTextRange,
                       AccessibilityValue::of(QVariant::fromValue(AccessibleRange{*c.caret, 0})));
        auto run = start(QStringLiteral("Look we are"));
        advance(50ms);
        advance(250ms);
        advance(300ms);
        ASSERT_TRUE(run->done);
        EXPECT_EQ(run->outcome, Outcome::inserted);
        EXPECT_EQ(Fields::value(*field), QString::fromUtf8(c.value));
    }
}

TEST_F(TextInserterTest, FailedKeystrokeEndsLikeAPasteThatDidNotArrive)
{
    focus(QStringLiteral("a"));
    poster.setFails(true);
    auto run = start(QStringLiteral("b"));
    advance(50ms);
    advance(250ms);
    ASSERT_TRUE(run->done);
    EXPECT_EQ(run->outcome, Outcome::notInserted);
    EXPECT_EQ(pasteboard.string(), QStringLiteral("b"));
    EXPECT_EQ(LogReader::messages(QStringLiteral("insert")).first(),
              QStringLiteral("Tastendruck zum Einfügen nicht gesendet: Tastendruck nicht erzeugt"));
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
