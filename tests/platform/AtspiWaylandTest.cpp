// The Wayland test desktops (scripts/with-wayland-desktop) and the AT-SPI backend on them: the
// compositor's sockets are there, and the text of a Qt 6 and of a GTK 3 field, both native Wayland
// clients, reads through AT-SPI as on an X11 desktop.

#include "platform/linux/atspi/AccessibilityAtspi.h"
#include "platform/linux/atspi/AtspiTree.h"
#include "support/AtspiSearch.h"
#include "support/DesktopTarget.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

// Text with umlauts and a dash, so a wrong encoding on the way shows.
const QString kText = QStringLiteral("Grüße aus Wayland – Nr. 1");

bool isSocket(const QString &path)
{
    struct stat info {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// The GTK 3 field helper (tests/desktop/gtk-field), driven over its standard input and output.
class GtkField {
public:
    static QString program()
    {
#ifdef QUILLMAR_GTK_TEXT_FIELD
        return QStringLiteral(QUILLMAR_GTK_TEXT_FIELD);
#else
        return {};
#endif
    }

    ~GtkField()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write("quit\n");
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    // Shows the window on the Wayland display (never through Xwayland); true once it is mapped.
    bool start(const QString &text)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("wayland"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] {
            while (m_process.canReadLine())
                m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
        });
        m_process.start(program(), {text});
        return m_process.waitForStarted(5000)
            && TestSupport::waitUntil([&] { return !m_lines.filter(QStringLiteral("ready ")).isEmpty(); }, 15s);
    }

    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    QStringList m_lines;
};

class AtspiWayland : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QUILLMAR_WAYLAND_DESKTOP"))
            GTEST_SKIP() << "not running inside scripts/with-wayland-desktop";
        ASSERT_TRUE(accessibility.isAvailable());
        ASSERT_TRUE(accessibility.isProcessTrusted());
    }

    // The text of the text field with that accessible name (its label has the same name) in the
    // process's windows, read by the backend once the toolkit has put it on the bus.
    std::optional<QString> fieldText(qint64 pid, const QString &name)
    {
        std::optional<QString> text;
        TestSupport::waitUntil([&] {
            const AtspiSearch::Accessible app = AtspiSearch::applicationOf(pid);
            if (!app)
                return false;
            atspi_accessible_clear_cache(app.get());
            AtspiSearch::Accessible field = AtspiSearch::findDescendant(app.get(), ATSPI_ROLE_TEXT, name);
            if (!field)
                return false;
            text = accessibility.text(AtspiTree::wrap(std::move(field))).asOptional();
            return text == kText;
        }, 15s);
        return text;
    }

    AccessibilityAtspi accessibility;
};

TEST_F(AtspiWayland, theDesktopNamesItsCompositorsSockets)
{
    EXPECT_EQ(qEnvironmentVariable("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    const QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    EXPECT_TRUE(QFileInfo(display).isAbsolute()) << display.toStdString();
    EXPECT_TRUE(isSocket(display)) << display.toStdString();
    // Xwayland answers an X client.
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_XKB_RULES_NAMES")});
    EXPECT_TRUE(xprop.waitForFinished(15000) && xprop.exitCode() == 0) << qPrintable(qEnvironmentVariable("DISPLAY"));
    if (qEnvironmentVariable("QUILLMAR_WAYLAND_DESKTOP") == QLatin1String("sway"))
        EXPECT_TRUE(isSocket(qEnvironmentVariable("SWAYSOCK")));
    else
        EXPECT_FALSE(qEnvironmentVariableIsSet("SWAYSOCK"));
}

TEST_F(AtspiWayland, readsTheTextOfAQtField)
{
    // The harness sets QT_QPA_PLATFORM=wayland, without a fallback: the target runs on Wayland or not at all.
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    DesktopTarget target;
    ASSERT_TRUE(target.start({QStringLiteral("--focus"), QStringLiteral("line")}));
    ASSERT_TRUE(target.setValue(QStringLiteral("line"), kText));
    EXPECT_EQ(fieldText(target.pid(), QStringLiteral("Einzeilig")), kText);
}

TEST_F(AtspiWayland, readsTheTextOfAGtkField)
{
    if (GtkField::program().isEmpty())
        GTEST_SKIP() << "built without the GTK field helper";
    GtkField field;
    ASSERT_TRUE(field.start(kText));
    EXPECT_EQ(fieldText(field.pid(), QStringLiteral("Textfeld")), kText);
}

} // namespace
