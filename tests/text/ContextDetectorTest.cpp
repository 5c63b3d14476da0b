#include "text/ContextDetector.h"

#include "base/DiagnosticsLog.h"
#include "platform/fakes/FakeAccessibility.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/FakePermissions.h"
#include "platform/fakes/FakeWorkspace.h"
#include "support/LogReader.h"
#include "support/TestSupport.h"
#include "system/PermissionsManager.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace std::chrono_literals;

namespace {

using K = DictationContext::FieldKind;
using R = AccessibleRole;

constexpr qint32 editorPid = 4242;

class ContextDetectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DiagnosticsLog::setVerbose(true);
        DiagnosticsLog::clear();
        workspace.frontmost = RunningApplication{editorPid, QStringLiteral("Kate"), QStringLiteral("org.kde.kate")};
        field = accessibility.makeElement(QStringLiteral("field"));
        field->role = R::textArea;
        accessibility.setFocus(field);
    }

    FakeWorkspace workspace;
    FakeAccessibility accessibility;
    FakePermissions permissions;
    PermissionsManager manager{permissions, accessibility, workspace};
    ContextDetector detector{workspace, accessibility};
    std::shared_ptr<FakeAccessibleElement> field;
};

TEST_F(ContextDetectorTest, classifiesTheFocusedFieldByItsRole)
{
    const struct {
        const char *name;
        AccessibilityResult<AccessibleRole> role;
        K expected;
    } cases[] = {
        {"text area", R::textArea, K::multiLine},
        {"text field", R::textField, K::singleLine},
        {"combo box", R::comboBox, K::singleLine},
        {"password field", R::passwordField, K::secure},
        {"search field", R::searchField, K::search},
        {"web area", R::webArea, K::unknown},
        {"button", R::button, K::unknown},
        {"link", R::link, K::unknown},
        {"no role at all", AccessibilityError::noValue, K::unknown},
        {"role unreadable", AccessibilityError::notResponding, K::unknown},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto element = accessibility.makeElement(QLatin1String(c.name));
        element->role = c.role;
        accessibility.setFocus(element);
        const DictationContext context = detector.capture();
        EXPECT_EQ(context.field, c.expected);
        EXPECT_EQ(context.appName, QStringLiteral("Kate"));
        EXPECT_EQ(context.bundleIdentifier, QStringLiteral("org.kde.kate"));
    }
}

TEST_F(ContextDetectorTest, withoutTrustKeepsTheApplicationAndLeavesTheFieldUnknown)
{
    accessibility.trusted = false;
    accessibility.clearTranscript();
    const DictationContext context = detector.capture();
    EXPECT_EQ(context, (DictationContext{QStringLiteral("Kate"), QStringLiteral("org.kde.kate"), K::unknown}));
    EXPECT_TRUE(LogReader::text().contains(QStringLiteral("[context] keine Bedienungshilfen – nur App-Name")));
    // No element was read: trust is checked before the tree is touched.
    EXPECT_EQ(accessibility.transcript(), QStringList{QStringLiteral("trusted?")});
}

TEST_F(ContextDetectorTest, fallsBackToTheFrontmostApplicationsElement)
{
    accessibility.focus = AccessibilityError::notResponding;
    auto app = accessibility.addApplication(editorPid, QStringLiteral("kate"));
    auto password = accessibility.makeElement(QStringLiteral("password"));
    password->role = R::passwordField;
    app->focus = AccessibleElementRef(password);

    EXPECT_EQ(detector.capture().field, K::secure);
    const QString log = LogReader::text();
    EXPECT_TRUE(log.contains(QStringLiteral("[context] AT-SPI-Fokus: Fehler -25204 (AT-SPI antwortet nicht)")));
    EXPECT_TRUE(log.contains(QStringLiteral("[context] Kate [org.kde.kate] · Passwortfeld")));
}

TEST_F(ContextDetectorTest, missingPiecesLeaveTheirUnknownValues)
{
    const struct {
        const char *name;
        std::optional<RunningApplication> frontmost;
        bool focusFails;
        DictationContext expected;
        QString summary;
    } cases[] = {
        {"no frontmost application, focus still readable", std::nullopt, false,
         {QStringLiteral("unbekannt"), std::nullopt, K::multiLine}, QStringLiteral("unbekannt [ohne Kennung] · Textbereich")},
        {"no frontmost application and no focus", std::nullopt, true,
         DictationContext::unknown(), QStringLiteral("unbekannt [ohne Kennung] · unbekannt")},
        {"application without name or identifier", RunningApplication{77, std::nullopt, std::nullopt}, false,
         {QStringLiteral("unbekannt"), std::nullopt, K::multiLine}, QStringLiteral("unbekannt [ohne Kennung] · Textbereich")},
        {"application without identifier", RunningApplication{77, QStringLiteral("xterm"), std::nullopt}, false,
         {QStringLiteral("xterm"), std::nullopt, K::multiLine}, QStringLiteral("xterm [ohne Kennung] · Textbereich")},
        {"application unknown to accessibility", RunningApplication{77, QStringLiteral("Kate"), QStringLiteral("org.kde.kate")}, true,
         {QStringLiteral("Kate"), QStringLiteral("org.kde.kate"), K::unknown}, QStringLiteral("Kate [org.kde.kate] · unbekannt")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DiagnosticsLog::clear();
        workspace.frontmost = c.frontmost;
        if (c.focusFails)
            accessibility.focus = AccessibilityError::noValue;
        else
            accessibility.setFocus(field);
        EXPECT_EQ(detector.capture(), c.expected);
        EXPECT_TRUE(LogReader::text().contains(QStringLiteral("[context] ") + c.summary)) << LogReader::text().toStdString();
    }
}

TEST_F(ContextDetectorTest, focusedElementLooksInTheApplicationInFrontFirstThenInTheProcess)
{
    auto app = accessibility.addApplication(editorPid, QStringLiteral("kate"));
    auto inApp = accessibility.makeElement(QStringLiteral("inApp"));
    app->focus = AccessibleElementRef(inApp);

    EXPECT_EQ(detector.focusedElement(editorPid), field) << "the focus in front wins";

    accessibility.focus = AccessibilityError::noValue;
    EXPECT_EQ(detector.focusedElement(editorPid), inApp);
    EXPECT_EQ(detector.focusedElement(std::nullopt), nullptr) << "no process id, no fallback";
    EXPECT_EQ(detector.focusedElement(9999), nullptr) << "unknown process";
}

TEST_F(ContextDetectorTest, textAndTheCharacterBeforeTheCaretGiveNothingOnAnyError)
{
    field->text = QStringLiteral("Sehr geehrte Frau Müller");
    EXPECT_EQ(detector.text(field), QStringLiteral("Sehr geehrte Frau Müller"));
    EXPECT_EQ(detector.characterBeforeCaret(field), QString()) << "no caret known";
    field->selection = AccessibleRange{4, 0};
    EXPECT_EQ(detector.characterBeforeCaret(field), QStringLiteral("r"));
    // A selection is replaced by the paste: the character before it counts.
    field->selection = AccessibleRange{5, 7};
    EXPECT_EQ(detector.characterBeforeCaret(field), QStringLiteral(" "));
    field->selection = AccessibleRange{0, 0};
    EXPECT_EQ(detector.characterBeforeCaret(field), QString()) << "at the start";
    EXPECT_EQ(detector.text(nullptr), std::nullopt);

    DiagnosticsLog::clear();
    field->text = AccessibilityError::notResponding;
    EXPECT_EQ(detector.text(field), std::nullopt);
    EXPECT_FALSE(LogReader::text().contains(QStringLiteral("[context]"))) << "text reads never log";

    field->text = QStringLiteral("x");
    accessibility.trusted = false;
    EXPECT_EQ(detector.text(field), std::nullopt);
}

// The capture runs at the key press, before the recording starts: an application that answers
// slowly costs the dictation at most the one deadline, not a second per call.
TEST_F(ContextDetectorTest, aSlowApplicationCostsTheCaptureOneDeadline)
{
    FakeClock clock;
    accessibility.clock = &clock;
    accessibility.callCost = 200ms;
    accessibility.focus = AccessibilityError::notResponding;
    auto app = accessibility.addApplication(editorPid, QStringLiteral("kate"));
    app->focus = AccessibleElementRef(field);
    accessibility.clearTranscript();

    const DictationContext context = detector.capture();
    EXPECT_EQ(context, (DictationContext{QStringLiteral("Kate"), QStringLiteral("org.kde.kate"), K::unknown}));
    // The calls begun before the deadline run (the real backend cuts them at it); the role read after
    // it fails at once.
    EXPECT_EQ(clock.monotonicMs(), 400);
    EXPECT_EQ(accessibility.transcript(),
              QStringList({QStringLiteral("trusted?"), QStringLiteral("deadline(300ms)"), QStringLiteral("focusedElement"),
                           QStringLiteral("focusedElement(4242)"), QStringLiteral("field.role"),
                           QStringLiteral("deadline(none)")}));

    // After the capture calls have their own limits again.
    EXPECT_EQ(accessibility.role(field), R::textArea);
}

TEST_F(ContextDetectorTest, traceLinesFollowVerboseLogging)
{
    DiagnosticsLog::setVerbose(false);
    detector.capture();
    accessibility.trusted = false;
    detector.capture();
    EXPECT_FALSE(LogReader::text().contains(QStringLiteral("[context]")));
    DiagnosticsLog::setVerbose(true);
}

} // namespace
