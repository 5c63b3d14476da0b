// The AT-SPI and X11 backends against the target window.

#include "platform/linux/atspi/AccessibilityAtspi.h"
#include "platform/linux/workspace/WorkspaceLinux.h"
#include "platform/linux/x11/ActiveWindowX11.h"
#include "support/DesktopHarness.h"
#include "support/DesktopNeeds.h"
#include "support/DesktopTarget.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

// The accessibility flag as another program sees it, through a connection of its own.
class OtherProgramsView {
public:
    OtherProgramsView() : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"))) {}
    ~OtherProgramsView()
    {
        set(true);
        QDBusConnection::disconnectFromBus(QStringLiteral("other"));
    }

    bool set(bool enabled)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                           QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("Set"));
        call.setArguments({QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"),
                           QVariant::fromValue(QDBusVariant(enabled))});
        return m_bus.call(call).type() == QDBusMessage::ReplyMessage;
    }
    bool enabled()
    {
        QDBusInterface status(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                              QStringLiteral("org.a11y.Status"), m_bus);
        return status.property("IsEnabled").toBool();
    }

private:
    QDBusConnection m_bus;
};

// Trust is read from the watched flag, not asked on every read; a switch by another program
// still shows, and asking for trust switches it back.
TEST(AtspiTrust, followsTheFlagAnotherProgramSetsAndAskingSetsItAgain)
{
    if (!DesktopHarness::inside())
        GTEST_SKIP() << "not running inside scripts/with-desktop";
    AccessibilityAtspi accessibility;
    if (!accessibility.isAvailable())
        GTEST_SKIP() << "no accessibility bus";
    OtherProgramsView other;
    ASSERT_TRUE(accessibility.isProcessTrusted());

    ASSERT_TRUE(other.set(false));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !accessibility.isProcessTrusted(); }));
    EXPECT_EQ(accessibility.focusedElement(), AccessibilityError::disabled);

    EXPECT_TRUE(accessibility.requestTrust());
    EXPECT_TRUE(TestSupport::waitUntil([&] { return other.enabled(); }));
    EXPECT_TRUE(accessibility.isProcessTrusted());
}

class AtspiDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const auto why = DesktopNeeds::unmet({DesktopNeeds::Need::harness, DesktopNeeds::Need::accessibilityBus}))
            GTEST_SKIP() << *why;
        ASSERT_TRUE(target.start());
    }

    // The focused element of the target, once the toolkit has told the bus.
    AccessibleElementRef focused(const QString &field)
    {
        EXPECT_TRUE(target.focus(field));
        AccessibleElementRef element;
        TestSupport::waitUntil([&] {
            element = accessibility.focusedElement().valueOr(nullptr);
            return element && accessibility.name(element) == fieldTitle(field);
        });
        return element;
    }

    static QString fieldTitle(const QString &field)
    {
        if (field == QLatin1String("line"))
            return QStringLiteral("Einzeilig");
        if (field == QLatin1String("text"))
            return QStringLiteral("Mehrzeilig");
        if (field == QLatin1String("search"))
            return QStringLiteral("Suche");
        return QStringLiteral("Passwort");
    }

    AccessibilityAtspi accessibility;
    WorkspaceLinux workspace{std::make_unique<ActiveWindowX11>()};
    DesktopTarget target;
};

TEST_F(AtspiDesktop, frontmostApplicationIsTheTargetWindow)
{
    std::optional<RunningApplication> front;
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        front = workspace.frontmostApplication();
        return front && front->processIdentifier == target.pid();
    }));
    ASSERT_TRUE(front.has_value());
    EXPECT_EQ(front->localizedName, QStringLiteral("quillmar-desktop-target"));
    EXPECT_EQ(workspace.runningApplication(qint32(target.pid())), front);
    EXPECT_FALSE(workspace.runningApplication(0).has_value());
}

TEST_F(AtspiDesktop, roleStatesAndProcessOfEachField)
{
    using R = AccessibleRole;
    const struct {
        const char *field;
        AccessibleRole role;
        bool multiLine;
    } cases[] = {
        {"line", R::textField, false},
        {"text", R::textArea, true},
        {"search", R::searchField, false},
        {"password", R::passwordField, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        const AccessibleElementRef element = focused(QLatin1String(c.field));
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(accessibility.role(element), c.role);
        const AccessibilityResult<AccessibleStates> states = accessibility.states(element);
        ASSERT_TRUE(states.ok());
        EXPECT_TRUE(states->editable);
        EXPECT_TRUE(states->focused);
        EXPECT_EQ(states->multiLine, c.multiLine);
        EXPECT_EQ(accessibility.process(element), qint32(target.pid()));
    }
    // A password field's text is none of our business.
    EXPECT_EQ(accessibility.text(focused(QStringLiteral("password"))), AccessibilityError::noValue);
}

TEST_F(AtspiDesktop, textCountRangeAndCaretOfAMultiLineField)
{
    const QString text = QStringLiteral("Grüße aus Köln ✓\nzweite Zeile");
    ASSERT_TRUE(target.setValue(QStringLiteral("text"), text));
    const AccessibleElementRef element = focused(QStringLiteral("text"));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(accessibility.text(element), text);
    EXPECT_EQ(accessibility.characterCount(element), qint64(text.size())) << "characters, not bytes";
    EXPECT_EQ(accessibility.textInRange(element, AccessibleRange{6, 8}), QStringLiteral("aus Köln"));
    EXPECT_EQ(accessibility.textInRange(element, AccessibleRange{-1, 2}), AccessibilityError::failed);
    const AccessibilityResult<AccessibleRange> caret = accessibility.selection(element);
    ASSERT_TRUE(caret.ok());
    EXPECT_GE(caret->location, 0);

    // The text follows the field.
    ASSERT_TRUE(target.setValue(QStringLiteral("text"), QStringLiteral("neu")));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return accessibility.text(element) == QStringLiteral("neu"); }));
}

TEST_F(AtspiDesktop, focusInAProcessAndOurOwnProcess)
{
    ASSERT_TRUE(target.focus(QStringLiteral("line")));
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        const AccessibleElementRef element = accessibility.focusedElement(qint32(target.pid())).valueOr(nullptr);
        return element && accessibility.name(element) == QStringLiteral("Einzeilig");
    }));
    // Synchronous calls into ourselves would block on our own event loop.
    EXPECT_EQ(accessibility.focusedElement(qint32(QCoreApplication::applicationPid())), AccessibilityError::elementGone);
    EXPECT_EQ(accessibility.focusedElement(999999), AccessibilityError::elementGone);
    EXPECT_EQ(accessibility.text(nullptr), AccessibilityError::elementGone);
}

// A deadline that has passed makes no call at all; taken away, the calls answer again.
TEST_F(AtspiDesktop, aPassedDeadlineStopsEveryCall)
{
    const AccessibleElementRef element = focused(QStringLiteral("line"));
    ASSERT_NE(element, nullptr);
    {
        const AccessibilityDeadline deadline(accessibility, std::chrono::milliseconds(0));
        EXPECT_EQ(accessibility.focusedElement(), AccessibilityError::notResponding);
        EXPECT_EQ(accessibility.role(element), AccessibilityError::notResponding);
        EXPECT_EQ(accessibility.text(element), AccessibilityError::notResponding);
    }
    EXPECT_EQ(accessibility.role(element), AccessibleRole::textField);
}

// Old Xt programs set no _NET_WM_PID: the window class still names the application.
TEST(WorkspaceDesktop, windowWithoutProcessIdIsNamedByItsClass)
{
    if (const auto why = DesktopNeeds::unmet({DesktopNeeds::Need::harness}))
        GTEST_SKIP() << *why;
    const QString xmessage = QStandardPaths::findExecutable(QStringLiteral("xmessage"));
    if (xmessage.isEmpty())
        GTEST_SKIP() << "xmessage not installed";
    WorkspaceLinux workspace{std::make_unique<ActiveWindowX11>()};
    QProcess message;
    message.start(xmessage, {QStringLiteral("Hallo")});
    ASSERT_TRUE(message.waitForStarted());
    std::optional<RunningApplication> front;
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        front = workspace.frontmostApplication();
        return front && front->localizedName == QStringLiteral("Xmessage");
    }));
    ASSERT_TRUE(front.has_value());
    EXPECT_EQ(front->processIdentifier, 0);
    EXPECT_EQ(front->bundleIdentifier, std::nullopt);
    message.kill();
    message.waitForFinished();
}

// Toolkits that know their application id say so on the window; that id wins over the class.
TEST_F(AtspiDesktop, applicationIdFromTheWindowsOwnProperties)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/applications");
    QDir().mkpath(folder);
    QFile entry(folder + QStringLiteral("/org.example.Akten.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Aktenverwaltung\nExec=true\n");
    entry.close();

    const QString window = QStringLiteral("0x%1").arg(target.window(), 0, 16);
    const auto setProperty = [&](const char *name, const QString &value) {
        return DesktopHarness::run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("-f"),
                                                              QLatin1String(name), QStringLiteral("8u"),
                                                              QStringLiteral("-set"), QLatin1String(name), value})
            .has_value();
    };
    const struct {
        const char *property;
        QString value;
        QString id;
        QString name;
    } steps[] = {
        {"_KDE_NET_WM_DESKTOP_FILE", QStringLiteral("org.kde.akten.desktop"), QStringLiteral("org.kde.akten"),
         QStringLiteral("quillmar-desktop-target")},
        // GTK's id wins over KDE's; its desktop entry gives the name.
        {"_GTK_APPLICATION_ID", QStringLiteral("org.example.Akten"), QStringLiteral("org.example.Akten"),
         QStringLiteral("Aktenverwaltung")},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.property);
        ASSERT_TRUE(setProperty(step.property, step.value));
        std::optional<RunningApplication> front;
        EXPECT_TRUE(TestSupport::waitUntil([&] {
            front = workspace.frontmostApplication();
            return front && front->bundleIdentifier == step.id;
        })) << (front && front->bundleIdentifier ? front->bundleIdentifier->toStdString() : std::string("(none)"));
        ASSERT_TRUE(front.has_value());
        EXPECT_EQ(front->localizedName, step.name);
        EXPECT_EQ(front->processIdentifier, target.pid());
    }
}

} // namespace
