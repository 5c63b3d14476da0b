// The program with its default settings (German) on a desktop without a German model: the refused
// dictation's message is readable in full, says where a model goes and is logged; the overlay is
// on every desktop; a German model in the program folder is found by the permission and the
// dictation alike.

#include "program/AppDelegate.h"

#include "app/AppSettings.h"
#include "app/DictationController.h"
#include "base/SettingEnums.h"
#include "platform/core/Folders.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/MemorySettingsDomain.h"
#include "platform/linux/permissions/PermissionsLinux.h"
#include "platform/linux/pocketsphinx/SpeechRecognizerPocketSphinx.h"
#include "shell/overlay/OverlayPanel.h"
#include "shell/coordinator/WindowCoordinator.h"

#include "support/DesktopHarness.h"
#include "support/DesktopNeeds.h"
#include "support/LogReader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QWindow>

using namespace std::chrono_literals;

namespace {

// Whisper first: it is the engine that dictates German well.
const QString kRefusal = QStringLiteral("Spracherkennung nicht verfügbar: Für de-DE ist kein Erkenner installiert. "
                                        "Ein Whisper-Modell dafür lädt „Modell herunterladen…“ in Einstellungen → "
                                        "Transkription; von Hand gehört eine Datei wie ggml-small.bin in den Ordner "
                                        "~/.local/share/Quillmar/models/whisper, dann dort „Whisper“ wählen. "
                                        "Ein PocketSphinx-Sprachmodell dafür gehört in den Ordner "
                                        "~/.local/share/Quillmar/models/de-DE.");

QString germanModelFolder()
{
    return Folders::programFolder() + QStringLiteral("/models/de-DE");
}

// A German model laid out as a user would install one; Debian's English files stand in for it.
bool installGermanModel()
{
    const QString system = SpeechRecognizerPocketSphinx::defaultSystemModelFolder();
    const QString folder = germanModelFolder();
    return QDir().mkpath(folder) && QFile::link(system + QStringLiteral("/en-us"), folder + QStringLiteral("/acoustic"))
           && QFile::link(system + QStringLiteral("/en-us.lm.bin"), folder + QStringLiteral("/de.lm.bin"))
           && QFile::link(system + QStringLiteral("/cmudict-en-us.dict"), folder + QStringLiteral("/de.dict"));
}

// A label shows its whole text when the text, wrapped at the label's width, fits its height.
bool showsAllOf(const QLabel &label)
{
    const QRect needed = label.fontMetrics().boundingRect(QRect(0, 0, label.width(), 100000),
                                                          Qt::TextWordWrap | label.alignment(), label.text());
    return needed.width() <= label.width() && needed.height() <= label.height();
}

class GermanDictationDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const auto why = DesktopNeeds::unmet({DesktopNeeds::Need::harness}))
            GTEST_SKIP() << *why;
        if (!DesktopHarness::hasMicrophone())
            GTEST_SKIP() << "the harness has no virtual microphone (PulseAudio missing)";
        if (!SpeechRecognizerPocketSphinx().hasRecognizer(QStringLiteral("en-US")))
            GTEST_SKIP() << "no PocketSphinx model (pocketsphinx-en-us) to stand in for a German one";
        ASSERT_TRUE(DesktopHarness::resetMicrophone());
        QDir(germanModelFolder()).removeRecursively();
        AppSettings preset(defaults);
        preset.hasCompletedOnboarding = true;
        preset.updateLawsAutomatically = false;
        clock.setNow(QDateTime::currentDateTime());
        LogReader::clear();
    }

    void TearDown() override { QDir(germanModelFolder()).removeRecursively(); }

    MemorySettingsDomain defaults;
    FakeClock clock;
};

TEST_F(GermanDictationDesktopTest, WithoutAGermanModelTheUserReadsWhatToDo)
{
    AppDelegate delegate(defaults, clock);
    delegate.start();
    ASSERT_EQ(delegate.settings()->language(), DictationLanguage::german) << "German is the default";

    delegate.controller()->beginDictation();
    ASSERT_EQ(delegate.controller()->phase(), DictationPhase::error(kRefusal));
    OverlayPanel *panel = delegate.windows()->overlayPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return panel->isVisible() && panel->windowHandle()->isExposed(); }));
    const auto *title = panel->findChild<QLabel *>(QStringLiteral("title"));
    const auto *subtitle = panel->findChild<QLabel *>(QStringLiteral("subtitle"));
    ASSERT_TRUE(title && subtitle);
    EXPECT_EQ(title->text(), kRefusal);
    EXPECT_TRUE(showsAllOf(*title)) << title->width() << "×" << title->height();
    EXPECT_TRUE(showsAllOf(*subtitle)) << subtitle->text().toStdString();
    EXPECT_TRUE(panel->rect().contains(title->mapTo(panel, title->rect().bottomRight())));

    EXPECT_TRUE(LogReader::messages(QStringLiteral("controller")).contains(QStringLiteral("Diktat nicht möglich: ") + kRefusal));

    // On every desktop, and in neither the task bar nor the pager.
    const QString id = QString::number(panel->winId());
    const QString states = DesktopHarness::run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_STATE")})
                               .value_or(QString());
    // A window manager that knows no sticky state (openbox) drops it and goes by the desktop alone.
    if (DesktopHarness::rootProperty(QStringLiteral("_NET_SUPPORTED")).contains(QStringLiteral("_NET_WM_STATE_STICKY"))) {
        EXPECT_TRUE(states.contains(QStringLiteral("_NET_WM_STATE_STICKY"))) << states.toStdString();
    }
    EXPECT_TRUE(states.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"))) << states.toStdString();
    EXPECT_TRUE(states.contains(QStringLiteral("_NET_WM_STATE_SKIP_PAGER"))) << states.toStdString();
    EXPECT_TRUE(states.contains(QStringLiteral("_NET_WM_STATE_ABOVE"))) << states.toStdString();
    const QString desktop = DesktopHarness::run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_DESKTOP")})
                                .value_or(QString());
    EXPECT_TRUE(desktop.contains(QStringLiteral("4294967295"))) << desktop.toStdString();

    delegate.shutDown();
}

TEST_F(GermanDictationDesktopTest, AGermanModelInTheProgramFolderIsFoundByThePermissionAndTheDictation)
{
    // Without Debian's English model only the program folder counts.
    const SpeechRecognizerPocketSphinx germanOnly({}, TestSupport::homeFolder() + QStringLiteral("/no-system-model"));
    const PermissionsLinux permissions(germanOnly);
    EXPECT_EQ(permissions.speechAuthorization(), AuthorizationStatus::denied);
    ASSERT_TRUE(installGermanModel());
    EXPECT_TRUE(germanOnly.hasRecognizer(QStringLiteral("de-DE")));
    EXPECT_EQ(permissions.speechAuthorization(), AuthorizationStatus::authorized);

    AppDelegate delegate(defaults, clock);
    delegate.start();
    delegate.controller()->beginDictation();
    EXPECT_EQ(delegate.controller()->phase(), DictationPhase::recording());
    delegate.controller()->cancelDictation();
    delegate.shutDown();
}

} // namespace
