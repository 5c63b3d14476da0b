// Context capture through the real backends: the target window in front, each of its fields.

#include "text/ContextDetector.h"

#include "platform/fakes/FakeSpeechRecognizer.h"
#include "platform/linux/atspi/AccessibilityAtspi.h"
#include "platform/linux/permissions/PermissionsLinux.h"
#include "platform/linux/workspace/WorkspaceLinux.h"
#include "platform/linux/x11/ActiveWindowX11.h"
#include "support/DesktopHarness.h"
#include "support/DesktopNeeds.h"
#include "support/DesktopTarget.h"
#include "support/TestSupport.h"
#include "system/PermissionsManager.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>

#include <csignal>
#include <iostream>

namespace {

using K = DictationContext::FieldKind;

class ContextDetectorDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const auto why = DesktopNeeds::unmet({DesktopNeeds::Need::harness, DesktopNeeds::Need::accessibilityBus}))
            GTEST_SKIP() << *why;
        if (!workspace.isAvailable())
            GTEST_SKIP() << "no X display";
    }

    // A desktop entry for the target, as an installed application would have.
    static void installTargetEntry()
    {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/applications");
        QDir().mkpath(folder);
        QFile entry(folder + QStringLiteral("/quillmar-desktop-target.desktop"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Test target\nName[de]=Testziel\n"
                    "StartupWMClass=quillmar-desktop-target\nExec=true\n");
    }

    WorkspaceLinux workspace{std::make_unique<ActiveWindowX11>()};
    AccessibilityAtspi accessibility;
    FakeSpeechRecognizerService recognizer;
    PermissionsLinux permissions{recognizer};
    PermissionsManager manager{permissions, accessibility, workspace};
    ContextDetector detector{workspace, accessibility};
};

TEST_F(ContextDetectorDesktop, reportsTheTargetAndTheKindOfEachField)
{
    installTargetEntry();
    // The entry's name in the user's language.
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    DesktopTarget target;
    ASSERT_TRUE(target.start());
    const struct {
        const char *field;
        K kind;
    } cases[] = {
        {"line", K::singleLine},
        {"text", K::multiLine},
        {"search", K::search},
        {"password", K::secure},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        ASSERT_TRUE(target.focus(QLatin1String(c.field)));
        DictationContext context;
        // The toolkit tells the accessibility bus about focus a little after the widget has it.
        EXPECT_TRUE(TestSupport::waitUntil([&] {
            context = detector.capture();
            return context.field == c.kind;
        })) << "got " << rawValue(context.field).toStdString();
        EXPECT_EQ(context.appName, QStringLiteral("Testziel"));
        EXPECT_EQ(context.bundleIdentifier, QStringLiteral("quillmar-desktop-target"));
    }
}

TEST_F(ContextDetectorDesktop, focusedElementValueIsTheFieldsText)
{
    DesktopTarget target;
    ASSERT_TRUE(target.start());
    const struct {
        const char *field;
        QString text;
        std::optional<QString> seen;
    } cases[] = {
        {"line", QStringLiteral("Grüße aus Köln ✓"), QStringLiteral("Grüße aus Köln ✓")},
        {"text", QStringLiteral("Sehr geehrte Damen und Herren,\nzweite Zeile"),
         QStringLiteral("Sehr geehrte Damen und Herren,\nzweite Zeile")},
        {"search", QString(), QString()},
        // A password is never read, whatever the toolkit would hand out.
        {"password", QStringLiteral("geheim"), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        const QString field = QLatin1String(c.field);
        ASSERT_TRUE(target.setValue(field, c.text));
        ASSERT_TRUE(target.focus(field));
        std::optional<QString> seen;
        EXPECT_TRUE(TestSupport::waitUntil([&] {
            const AccessibleElementRef element = detector.focusedElement(qint32(target.pid()));
            seen = detector.text(element);
            return element && seen == c.seen;
        })) << (seen ? seen->toStdString() : std::string("(none)"));
    }
}

TEST_F(ContextDetectorDesktop, withoutTrustOnlyTheApplicationIsKnown)
{
    DesktopTarget target;
    ASSERT_TRUE(target.start());
    ASSERT_TRUE(target.focus(QStringLiteral("text")));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return detector.capture().field == K::multiLine; }));

    DesktopHarness::run(QStringLiteral("dbus-send"),
                        {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.a11y.Bus"),
                         QStringLiteral("/org/a11y/bus"), QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                         QStringLiteral("string:org.a11y.Status"), QStringLiteral("string:IsEnabled"),
                         QStringLiteral("variant:boolean:false")});
    // The backend watches the flag; another program's switch is seen once the bus has told it.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !manager.isAccessibilityTrusted(); }));
    const DictationContext context = detector.capture();
    EXPECT_EQ(context.field, K::unknown);
    EXPECT_EQ(context.appName, QStringLiteral("quillmar-desktop-target")) << "no desktop entry: the window class";
    EXPECT_EQ(context.bundleIdentifier, std::nullopt);

    // The request is the Linux form of the system prompt: it switches the bus on.
    EXPECT_TRUE(manager.requestAccessibility());
    EXPECT_EQ(manager.accessibilityState(), PermissionState::granted);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return detector.capture().field == K::multiLine; }));
}

} // namespace

// A program in front that has stopped answering (here: stopped by a signal) holds the key press up
// for the capture's one deadline, not for a second per call of the focus search. The time is
// recorded, not asserted: the unit test over a slow fake checks the deadline's bookkeeping.
TEST(ContextDetectorHungDesktop, aProgramThatDoesNotAnswerLeavesTheFieldUnknown)
{
    if (const auto why = DesktopNeeds::unmet({DesktopNeeds::Need::harness, DesktopNeeds::Need::trustedAccessibility}))
        GTEST_SKIP() << *why;
    WorkspaceLinux workspace{std::make_unique<ActiveWindowX11>()};
    AccessibilityAtspi accessibility;
    ContextDetector detector{workspace, accessibility};
    DesktopTarget target;
    ASSERT_TRUE(target.start());
    ASSERT_TRUE(target.focus(QStringLiteral("text")));
    QElapsedTimer answering;
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        answering.start();
        return detector.capture().field == K::multiLine;
    }));
    const qint64 answeringMs = answering.elapsed();
    Test::RecordProperty("answeringMs", int(answeringMs));

    ASSERT_EQ(::kill(pid_t(target.pid()), SIGSTOP), 0);
    QElapsedTimer hung;
    hung.start();
    const DictationContext context = detector.capture();
    const qint64 hungMs = hung.elapsed();
    Test::RecordProperty("hungMs", int(hungMs));
    std::cout << "capture: " << answeringMs << " ms answering, " << hungMs << " ms hung\n";
    ::kill(pid_t(target.pid()), SIGCONT);
    EXPECT_EQ(context.field, K::unknown);
    EXPECT_EQ(context.appName, QStringLiteral("quillmar-desktop-target")) << "the application is still known";
}
