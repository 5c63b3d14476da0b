#include "text/ContextDetector.h"

#include "base/DiagnosticsLog.h"
#include "platform/fakes/FakeAccessibility.h"
#include "platform/fakes/FakePermissions.h"
#include "platform/fakes/FakeWorkspace.h"
#include "support/LogReader.h"
#include "support/TestSupport.h"
#include "system/PermissionsManager.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

using K = DictationContext::FieldKind;
namespace R = AccessibilityRole;
namespace A = AccessibilityAttribute;

constexpr qint32 editorPid = 4242;

class ContextDetectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DiagnosticsLog::setVerbose(true);
        DiagnosticsLog::clear();
        workspace.frontmost = RunningApplication{editorPid, QStringLiteral("Kate"), QStringLiteral("org.kde.kate")};
        field = accessibility.makeElement(QStringLiteral("field"));
        field->setRole(R::textArea);
        accessibility.systemWideElement()->setFocused(field);
    }

    FakeWorkspace workspace;
    FakeAccessibility accessibility;
    FakePermissions permissions;
    PermissionsManager manager{permissions, accessibility, workspace};
    ContextDetector detector{workspace, accessibility};
    std::shared_ptr<FakeAccessibleElement> field;
};

TEST_F(ContextDetectorTest, classifiesTheFocusedFieldByRoleAndSubrole)
{
    const struct {
        const char *name;
        QString role;
        QString subrole;
        K expected;
    } cases[] = {
        {"text area", R::textArea, {}, K::multiLine},
        {"text field", R::textField, {}, K::singleLine},
        {"combo box", R::comboBox, {}, K::singleLine},
        // The subrole decides before the role.
        {"password in a text field", R::textField, R::secureTextField, K::secure},
        {"search in a text field", R::textField, R::searchField, K::search},
        {"secure subrole on an odd role", R::unknown, R::secureTextField, K::secure},
        {"web area", R::webArea, {}, K::unknown},
        {"button", R::button, {}, K::unknown},
        {"no role at all", {}, {}, K::unknown},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto element = accessibility.makeElement(QLatin1String(c.name));
        if (!c.role.isEmpty())
            element->setRole(c.role, c.subrole);
        else if (!c.subrole.isEmpty())
            element->setString(A::subrole, c.subrole);
        accessibility.systemWideElement()->setFocused(element);
        const DictationContext context = detector.capture();
        EXPECT_EQ(context.field, c.expected);
        EXPECT_EQ(context.appName, QStringLiteral("Kate"));
        EXPECT_EQ(context.bundleIdentifier, QStringLiteral("org.kde.kate"));
    }
}

TEST_F(ContextDetectorTest, roleOfAnotherTypeCountsAsEmpty)
{
    field->set(A::role, AccessibilityValue::of(qint64(7)));
    field->set(A::subrole, AccessibilityValue::of(QVariant::fromValue(AccessibleElementRef(field))));
    EXPECT_EQ(detector.capture().field, K::unknown);
    // The element refers to itself; break the cycle so that it is freed.
    field->set(A::subrole, AccessibilityValue::of(QString()));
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
    accessibility.systemWideElement()->setFailure(A::focusedUIElement, AccessibilityError::cannotComplete);
    auto app = accessibility.addApplication(editorPid, QStringLiteral("kate"));
    auto password = accessibility.makeElement(QStringLiteral("password"));
    password->setRole(R::textField, R::secureTextField);
    app->setFocused(password);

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
        bool systemWideFails;
        DictationContext expected;
        QString summary;
    } cases[] = {
        {"no frontmost application, focus still readable", std::nullopt, false,
         {QStringLiteral("unbekannt"), std::nullopt, K::multiLine}, QStringLiteral("unbekannt [ohne Kennung] · Textbereich")},
        {"no frontmost application and no system-wide focus", std::nullopt, true,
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
        if (c.systemWideFails)
            accessibility.systemWideElement()->setFailure(A::focusedUIElement, AccessibilityError::noValue);
        else
            accessibility.systemWideElement()->setFocused(field);
        EXPECT_EQ(detector.capture(), c.expected);
        EXPECT_TRUE(LogReader::text().contains(QStringLiteral("[context] ") + c.summary)) << LogReader::text().toStdString();
    }
}

TEST_F(ContextDetectorTest, focusedValueOfAnotherTypeIsNoElement)
{
    accessibility.systemWideElement()->setString(A::focusedUIElement, QStringLiteral("not an element"));
    EXPECT_EQ(detector.focusedElement(std::nullopt), nullptr);
    EXPECT_EQ(detector.capture().field, K::unknown);
}

TEST_F(ContextDetectorTest, focusedElementLooksSystemWideFirstThenInTheApplication)
{
    auto app = accessibility.addApplication(editorPid, QStringLiteral("kate"));
    auto inApp = accessibility.makeElement(QStringLiteral("inApp"));
    app->setFocused(inApp);

    EXPECT_EQ(detector.focusedElement(editorPid), field) << "system-wide focus wins";

    accessibility.systemWideElement()->setFailure(A::focusedUIElement, AccessibilityError::noValue);
    EXPECT_EQ(detector.focusedElement(editorPid), inApp);
    EXPECT_EQ(detector.focusedElement(std::nullopt), nullptr) << "no process id, no fallback";
    EXPECT_EQ(detector.focusedElement(9999), nullptr) << "unknown process";
}

TEST_F(ContextDetectorTest, stringValueGivesOnlyTexts)
{
    field->setText(QStringLiteral("Sehr geehrte Frau Müller"));
    field->setFailure(A::title, AccessibilityError::cannotComplete);
    EXPECT_EQ(detector.stringValue(field, A::value), QStringLiteral("Sehr geehrte Frau Müller"));
    EXPECT_EQ(detector.stringValue(field, A::numberOfCharacters), std::nullopt) << "a number is no text";
    EXPECT_EQ(detector.stringValue(field, A::title), std::nullopt) << "an error is no text";
    EXPECT_EQ(detector.stringValue(field, QStringLiteral("AXMissing")), std::nullopt);
    EXPECT_EQ(detector.stringValue(nullptr, A::value), std::nullopt);

    DiagnosticsLog::clear();
    detector.stringValue(field, A::title);
    EXPECT_FALSE(LogReader::text().contains(QStringLiteral("[context]"))) << "string reads never log";

    accessibility.trusted = false;
    EXPECT_EQ(detector.stringValue(field, A::value), std::nullopt);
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
