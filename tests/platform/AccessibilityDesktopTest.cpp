// The AT-SPI and X11 backends against the target window.

#include "platform/linux/atspi/AccessibilityAtspi.h"
#include "platform/linux/x11/WorkspaceX11.h"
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

namespace A = AccessibilityAttribute;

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
    EXPECT_EQ(accessibility.attributeValue(accessibility.systemWide(), A::focusedUIElement).error,
              AccessibilityError::apiDisabled);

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
            const AccessibilityValue result = accessibility.attributeValue(accessibility.systemWide(), A::focusedUIElement);
            element = result.ok() ? result.value.value<AccessibleElementRef>() : nullptr;
            if (!element)
                return false;
            const AccessibilityValue title = accessibility.attributeValue(element, A::title);
            return title.ok() && title.value.toString() == fieldTitle(field);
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
    WorkspaceX11 workspace;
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

TEST_F(AtspiDesktop, rolesOfEachField)
{
    namespace R = AccessibilityRole;
    const struct {
        const char *field;
        QString role;
        QString subrole;
    } cases[] = {
        {"line", R::textField, {}},
        {"text", R::textArea, {}},
        {"search", R::textField, R::searchField},
        {"password", R::textField, R::secureTextField},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        const AccessibleElementRef element = focused(QLatin1String(c.field));
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(accessibility.attributeValue(element, A::role).value.toString(), c.role);
        const AccessibilityValue subrole = accessibility.attributeValue(element, A::subrole);
        EXPECT_EQ(subrole.ok() ? subrole.value.toString() : QString(), c.subrole);
    }
}

TEST_F(AtspiDesktop, textCountAndRangeOfAMultiLineField)
{
    const QString text = QStringLiteral("Grüße aus Köln ✓\nzweite Zeile");
    ASSERT_TRUE(target.setValue(QStringLiteral("text"), text));
    const AccessibleElementRef element = focused(QStringLiteral("text"));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(accessibility.attributeValue(element, A::value).value.toString(), text);
    EXPECT_EQ(accessibility.attributeValue(element, A::numberOfCharacters).value.toLongLong(), text.size())
        << "characters, not bytes";
    const AccessibilityValue range = accessibility.parameterizedAttributeValue(
        element, A::stringForRange, QVariant::fromValue(AccessibleRange{6, 8}));
    ASSERT_TRUE(range.ok());
    EXPECT_EQ(range.value.toString(), QStringLiteral("aus Köln"));
    EXPECT_FALSE(accessibility.parameterizedAttributeValue(element, A::stringForRange, QVariant(5)).ok())
        << "a parameter that is no range";

    // The value follows the field.
    ASSERT_TRUE(target.setValue(QStringLiteral("text"), QStringLiteral("neu")));
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        return accessibility.attributeValue(element, A::value).value.toString() == QStringLiteral("neu");
    }));
}

TEST_F(AtspiDesktop, applicationElementAndOurOwnProcess)
{
    const AccessibleElementRef app = accessibility.application(qint32(target.pid()));
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(accessibility.attributeValue(app, A::role).value.toString(), AccessibilityRole::application);
    ASSERT_TRUE(target.focus(QStringLiteral("line")));
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        const AccessibilityValue result = accessibility.attributeValue(app, A::focusedUIElement);
        if (!result.ok())
            return false;
        const auto element = result.value.value<AccessibleElementRef>();
        return accessibility.attributeValue(element, A::title).value.toString() == QStringLiteral("Einzeilig");
    }));
    // Synchronous calls into ourselves would block on our own event loop.
    EXPECT_EQ(accessibility.application(qint32(QCoreApplication::applicationPid())), nullptr);
    EXPECT_EQ(accessibility.application(999999), nullptr);
    EXPECT_EQ(accessibility.attributeValue(nullptr, A::value).error, AccessibilityError::invalidElement);
}

// Old Xt programs set no _NET_WM_PID: the window class still names the application.
TEST(WorkspaceDesktop, windowWithoutProcessIdIsNamedByItsClass)
{
    if (const auto why = DesktopNeeds::unmet({DesktopNeeds::Need::harness}))
        GTEST_SKIP() << *why;
    const QString xmessage = QStandardPaths::findExecutable(QStringLiteral("xmessage"));
    if (xmessage.isEmpty())
        GTEST_SKIP() << "xmessage not installed";
    WorkspaceX11 workspace;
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
