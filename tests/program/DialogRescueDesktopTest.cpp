// A text sent into a dialog on a private desktop: the About dialog of a GTK program, with the focus
// on its website link and on its Close button. Nothing is pasted there; the text is rescued
// (clipboard, rescue folder, notification). A dictation takes the same inserter and the same
// rescue as the law text sent here, whose path needs no microphone.

#include "app/AppSettings.h"
#include "app/DictationController.h"
#include "app/DictationRescue.h"
#include "app/UsageStatistics.h"
#include "app/WindowCoordinating.h"
#include "platform/services/Accessibility.h"
#include "platform/services/Pasteboard.h"
#include "program/LinuxServices.h"
#include "system/CorrectionSuggestion.h"

#include "platform/fakes/MemorySettingsDomain.h"
#include "support/DesktopNeeds.h"
#include "support/LogReader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

using namespace std::chrono_literals;

namespace {

class QuietWindows final : public WindowCoordinating {
public:
    void showOverlay() override {}
    void hideOverlay() override {}
    void showOnboarding() override {}
    void showCorrectionSuggestion(const CorrectionSuggestion &) override {}
    void showEnhancementFailureNotice(const QString &) override {}
};

// The About dialog helper (tests/desktop/gtk-about), driven over its standard input and output.
class AboutDialog {
public:
    static QString program()
    {
#ifdef QUILLMAR_GTK_ABOUT_DIALOG
        return QStringLiteral(QUILLMAR_GTK_ABOUT_DIALOG);
#else
        return {};
#endif
    }

    // Whether GTK 3 can be loaded from Python here.
    static bool loadable()
    {
        QProcess check;
        check.start(program(), {QStringLiteral("--check")});
        return check.waitForFinished(15000) && check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0;
    }

    ~AboutDialog()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write("quit\n");
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    bool start()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] {
            while (m_process.canReadLine())
                m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
        });
        m_process.start(program(), {});
        return m_process.waitForStarted(5000)
            && TestSupport::waitUntil([&] { return !m_lines.filter(QStringLiteral("ready ")).isEmpty(); }, 15s);
    }

    qint32 pid() const { return qint32(m_process.processId()); }

    bool focus(const QString &what)
    {
        m_process.write(("focus " + what + "\n").toUtf8());
        return TestSupport::waitUntil([&] { return m_lines.contains(QStringLiteral("focused ") + what); });
    }

    // Lines that say a link or a button acted.
    QStringList activations() const { return m_lines.filter(QStringLiteral("activated")); }

private:
    QProcess m_process;
    QStringList m_lines;
};

class DialogRescueDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        using Need = DesktopNeeds::Need;
        if (const auto why = DesktopNeeds::unmet({Need::harness, Need::trustedAccessibility, Need::windowManager}))
            GTEST_SKIP() << *why;
        if (AboutDialog::program().isEmpty() || !AboutDialog::loadable())
            GTEST_SKIP() << "GTK 3 cannot be loaded from Python (python3-gi, gir1.2-gtk-3.0)";
        services = std::make_unique<LinuxServices>();
        controller = std::make_unique<DictationController>(settings, windows, statistics, services->dictationServices());
        QDir(DictationRescue::folderPath()).removeRecursively();
        ASSERT_TRUE(dialog.start());
    }

    void TearDown() override
    {
        if (controller)
            controller->shutdown();
        controller.reset();
    }

    // The role AT-SPI gives the dialog's focused element, once the focus has arrived there.
    std::optional<AccessibleRole> focusedRoleInDialog()
    {
        const Accessibility &accessibility = services->accessibility();
        std::optional<AccessibleRole> role;
        TestSupport::waitUntil([&] {
            const AccessibleElementRef element = accessibility.focusedElement().valueOr(nullptr);
            if (!element || accessibility.process(element) != dialog.pid())
                return false;
            role = accessibility.role(element).asOptional();
            return role.has_value();
        });
        return role;
    }

    static QStringList rescuedTexts()
    {
        QStringList texts;
        const QDir folder(DictationRescue::folderPath());
        for (const QString &name : folder.entryList({QStringLiteral("*.txt")}, QDir::Files)) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                texts << QString::fromUtf8(file.readAll());
        }
        return texts;
    }

    MemorySettingsDomain domain;
    AppSettings settings{domain};
    UsageStatistics statistics{domain};
    QuietWindows windows;
    AboutDialog dialog;
    // Services before the controller: they must outlive it.
    std::unique_ptr<LinuxServices> services;
    std::unique_ptr<DictationController> controller;
};

TEST_F(DialogRescueDesktopTest, TextForALinkOrAButtonOfAnAboutDialogIsRescuedNotPasted)
{
    const struct {
        const char *focus;
        // GTK marks the label around the link focused, and keeps a stale focus on the link after Tab.
        std::vector<AccessibleRole> roles;
        QString text;
    } cases[] = {
        {"link", {AccessibleRole::label, AccessibleRole::link}, QStringLiteral("§ 1814 BGB für den Link")},
        {"close", {AccessibleRole::button, AccessibleRole::link}, QStringLiteral("§ 1815 BGB für die Schaltfläche")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.focus);
        ASSERT_TRUE(dialog.focus(QLatin1String(c.focus)));
        const std::optional<AccessibleRole> role = focusedRoleInDialog();
        ASSERT_TRUE(role.has_value()) << "AT-SPI shows no focus in the dialog";
        EXPECT_NE(std::find(c.roles.begin(), c.roles.end(), *role), c.roles.end()) << "role " << int(*role);

        LogReader::clear();
        controller->insertLegalText(c.text);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !LogReader::messages(QStringLiteral("rescue")).isEmpty(); }, 10s))
            << LogReader::text().toStdString();

        const QStringList inserted = LogReader::messages(QStringLiteral("insert"));
        ASSERT_EQ(inserted.size(), 1) << LogReader::text().toStdString();
        EXPECT_TRUE(inserted.front().startsWith(QStringLiteral("Im Vordergrund ist kein Textfeld (Rolle: ")))
            << inserted.front().toStdString();
        EXPECT_TRUE(inserted.front().endsWith(QStringLiteral(") – Text nicht eingefügt.")));
        EXPECT_TRUE(rescuedTexts().contains(c.text));
        // The rescue leaves the text on the clipboard, for the user to paste by hand.
        const std::optional<QByteArray> clipboard = services->pasteboard().data(0, Pasteboard::plainTextType);
        EXPECT_EQ(clipboard.value_or(QByteArray()), c.text.toUtf8());
        EXPECT_TRUE(dialog.activations().isEmpty()) << "nothing in the dialog acted";
    }
}

} // namespace
