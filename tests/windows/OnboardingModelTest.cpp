#include "support/TestSupport.h"

#include "app/AppSettings.h"
#include "app/SpeechModelDownload.h"
#include "platform/fakes/FakeAccessibility.h"
#include "platform/fakes/FakeLanguageModel.h"
#include "platform/fakes/FakeModelDownloader.h"
#include "platform/fakes/FakeSpeechModels.h"
#include "platform/fakes/FakePermissions.h"
#include "platform/fakes/FakeWorkspace.h"
#include "platform/fakes/MemorySettingsDomain.h"
#include "system/PermissionsManager.h"
#include "windows/OnboardingModel.h"

#include <gtest/gtest.h>

namespace {

class OnboardingModelTest : public ::testing::Test {
protected:
    MemorySettingsDomain domain;
    AppSettings settings{domain};
    FakePermissions permissions;
    FakeAccessibility accessibility;
    FakeWorkspace workspace;
    PermissionsManager manager{permissions, accessibility, workspace};
    FakeLanguageModel languageModel;

    QStringList buttons(const OnboardingModel &model) const
    {
        QStringList titles;
        for (const OnboardingModel::Step &step : model.steps())
            titles << step.buttonTitle;
        return titles;
    }
};

TEST_F(OnboardingModelTest, StepsAskFirstThenOpenAndGrantedStepsShowNoButton)
{
    accessibility.trusted = false;
    accessibility.requestGrants = false;
    OnboardingModel model(settings, manager, languageModel);
    EXPECT_EQ(buttons(model), (QStringList{QStringLiteral("Erlauben"), QStringLiteral("Erlauben"), QStringLiteral("Erlauben")}));
    EXPECT_EQ(model.footerWarning(), QStringLiteral("Noch nicht alle Freigaben erteilt"));
    EXPECT_EQ(model.finishTitle(), QStringLiteral("Später"));

    permissions.microphoneRequestGrants = false;
    model.pressStep(1);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return model.microphone() == PermissionState::denied; }));
    EXPECT_EQ(model.steps()[0].buttonTitle, QStringLiteral("Einstellungen öffnen"));

    // A refused microphone opens its settings; a desktop without a settings program gets the hint.
    permissions.settingsAvailable = false;
    model.pressStep(1);
    ASSERT_TRUE(model.hint().has_value());
    EXPECT_EQ(*model.hint(), PermissionsManager::settingsHint(PermissionsManager::SettingsPane::microphone));

    // Accessibility: asking is what enables it; when that does not help, the hint follows.
    model.pressStep(3);
    EXPECT_EQ(model.accessibility(), PermissionState::denied);
    EXPECT_EQ(*model.hint(), PermissionsManager::settingsHint(PermissionsManager::SettingsPane::accessibility));
    accessibility.requestGrants = true;
    model.pressStep(3);
    EXPECT_EQ(model.accessibility(), PermissionState::granted);
    EXPECT_EQ(model.steps()[2].buttonTitle, QString());

    model.pressStep(2);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return model.speech() == PermissionState::granted; }));
    EXPECT_FALSE(model.allGranted());

    // The ticker's re-read follows a change made elsewhere.
    permissions.microphone = AuthorizationStatus::authorized;
    model.refresh();
    EXPECT_TRUE(model.allGranted());
    EXPECT_EQ(model.footerWarning(), QString());
    EXPECT_EQ(model.finishTitle(), QStringLiteral("Fertig"));
}

TEST_F(OnboardingModelTest, TheBlockNamesTheNeedsThisDesktopLacksOrServesInPart)
{
    using Need = DesktopReport::Need;
    const Need served{DesktopReport::paste, QStringLiteral("virtuelle Tastatur"), {}};
    const Need toggles{DesktopReport::hotkey, QStringLiteral("GNOME-Tastenkürzel"), QStringLiteral("nur Umschalten")};
    const Need frontmost{DesktopReport::frontmost, {}, QStringLiteral("Für Wayland-Programme unbekannt")};
    const Need overlay{DesktopReport::overlay, {}, {}};
    const Need inPart{DesktopReport::frontmost, QStringLiteral("Barrierefreiheit (AT-SPI)"),
                      QStringLiteral("nur für manche Programme")};
    // The Accessibility step right above offers this one.
    const Need fields{DesktopReport::fieldReading, {}, QStringLiteral("Barrierefreiheit ist aus")};
    struct Case {
        const char *what;
        std::vector<Need> needs;
        QString block;
    };
    const Case cases[] = {
        {"all served, the hotkey in part (its hint says so)", {served, toggles}, QString()},
        {"one served in part", {served, inPart},
         QStringLiteral("Was auf GNOME (Wayland) fehlt:\n• Vordergrund-Programm: nur für manche Programme")},
        {"only field reading missing", {served, fields}, QString()},
        {"two missing, in order",
         {frontmost, served, overlay, fields},
         QStringLiteral("Was auf GNOME (Wayland) fehlt:\n• Vordergrund-Programm: Für Wayland-Programme unbekannt\n"
                        "• Einblendung")},
    };
    OnboardingModel model(settings, manager, languageModel);
    EXPECT_EQ(model.desktopGaps(), QString()) << "no report, nothing to say";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DesktopReport report{QStringLiteral("GNOME (Wayland)"), c.needs};
        model.readDesktopFrom([report] { return report; });
        EXPECT_EQ(model.desktopGaps(), c.block);
    }
}

TEST_F(OnboardingModelTest, ChoosingACleanupModeRecordsTheChoice)
{
    OnboardingModel model(settings, manager, languageModel);
    EXPECT_FALSE(settings.hasChosenCleanupMode());
    model.chooseCleanupMode(CleanupMode::none);
    EXPECT_EQ(settings.cleanupMode(), CleanupMode::none);
    EXPECT_TRUE(settings.hasChosenCleanupMode());
    EXPECT_EQ(domain.value(QStringLiteral("cleanupModeChosen")).toBool(), true);
    EXPECT_EQ(model.cleanupSummary(), shortSummary(CleanupMode::none));
    EXPECT_EQ(model.effectiveCleanup(), EnhancementCoordinator::effectiveDescription(CleanupMode::none, languageModel));
}

TEST_F(OnboardingModelTest, TheModeLocalAsksTheModelAndHearsItsAnswer)
{
    OnboardingModel model(settings, manager, languageModel);
    languageModel.setAvailability(LanguageModel::Availability::unavailable);
    int answers = 0;
    const Subscription heard = model.subscribeModelAnswers([&answers] { ++answers; });
    model.lookForModel();
    model.chooseCleanupMode(CleanupMode::rules);
    EXPECT_EQ(languageModel.refreshCount(), 0);

    model.chooseCleanupMode(CleanupMode::local);
    EXPECT_EQ(languageModel.refreshCount(), 1);
    EXPECT_EQ(model.effectiveCleanup(),
              QStringLiteral("Kein lokaler Modell-Server gefunden – z. B. Ollama auf diesem Rechner starten. Es wird "
                             "regelbasiert bereinigt."));
    languageModel.setAvailability(LanguageModel::Availability::available);
    ASSERT_TRUE(TestSupport::waitUntil([&answers] { return answers == 1; }));
    EXPECT_EQ(model.effectiveCleanup(), QStringLiteral("Lokales Modell Testmodell – auf diesem Rechner gerechnet."));
    model.lookForModel();
    EXPECT_EQ(languageModel.refreshCount(), 2);
}

TEST_F(OnboardingModelTest, TheHotkeyHintSaysHowToDictateOnThisDesktop)
{
    OnboardingModel model(settings, manager, languageModel);
    EXPECT_EQ(model.hotkeyHint(), QStringLiteral("Diktieren: <b>AltGr (rechte Alt-Taste) halten</b>, sprechen, loslassen. "
                                                 "Änderbar in den Einstellungen."));
    EXPECT_EQ(model.steps()[0].detail, QStringLiteral("Nimmt Ihr Diktat auf, solange Sie die Taste halten."));
    model.hotkeyReports = HotkeyTrigger::Reports::pressOnly;
    // Where the key toggles, the microphone step does not speak of holding either.
    EXPECT_EQ(model.steps()[0].detail, QStringLiteral("Nimmt Ihr Diktat auf, bis Sie die Taste erneut drücken."));
    EXPECT_EQ(model.hotkeyHint(), QStringLiteral("Diktieren: <b>AltGr (rechte Alt-Taste)</b> drücken, sprechen, erneut "
                                                 "drücken. Halten ist auf diesem Desktop nicht möglich: GNOME meldet nur "
                                                 "das Drücken einer Taste, nicht das Loslassen. Ein Druck startet das "
                                                 "Diktat, der nächste beendet es."));
}

TEST_F(OnboardingModelTest, TheNetworkSentenceNamesBothHosts)
{
    EXPECT_EQ(OnboardingModel::networkSentence(),
              QStringLiteral("Netzverbindungen gibt es genau zwei, beide ohne Diktatinhalte: die Prüfung auf eine neue "
                             "Programmfassung (marrowgate.de) und die Gesetzesaktualisierung (www.gesetze-im-internet.de). "
                             "Beide lassen sich abschalten. Dazu kommt nur auf Ihren Wunsch der Download eines "
                             "Sprachmodells (huggingface.co)."));
}

// On Linux the hotkey needs no accessibility; the text says what it is needed for here.
TEST_F(OnboardingModelTest, TheAccessibilityStepNamesWhatItIsNeededForOnLinux)
{
    OnboardingModel model(settings, manager, languageModel);
    const QString detail = model.steps()[2].detail;
    EXPECT_FALSE(detail.contains(QStringLiteral("Hotkey"))) << detail.toStdString();
    EXPECT_TRUE(detail.contains(QStringLiteral("Eingabefeld")));
    EXPECT_TRUE(detail.contains(QStringLiteral("Cursorposition")));
}

} // namespace

TEST_F(OnboardingModelTest, TheSpeechStepSaysWhatToInstallWhereTheLanguageHasNoRecognizer)
{
    const QString advice = QStringLiteral("Spracherkennung nicht verfügbar: Für de-DE ist kein Erkenner installiert. "
                                          "Ein Whisper-Modell dafür gehört in den Ordner ~/x.");
    permissions.advice = advice;
    struct Case {
        AuthorizationStatus speech;
        bool saysWhatToInstall;
    };
    for (const Case &c : {Case{AuthorizationStatus::denied, true}, Case{AuthorizationStatus::authorized, false}}) {
        permissions.speech = c.speech;
        OnboardingModel model(settings, manager, languageModel);
        EXPECT_EQ(model.steps()[1].detail == advice, c.saysWhatToInstall);
        EXPECT_EQ(isGranted(model.speech()), !c.saysWhatToInstall);
    }
}

TEST_F(OnboardingModelTest, WithoutARecognizerTheSpeechStepOffersTheDownloadAndTurnsGreenWhenItEnds)
{
    const QString advice = QStringLiteral("Spracherkennung nicht verfügbar: Für de-DE ist kein Erkenner installiert.");
    permissions.speech = AuthorizationStatus::denied;
    permissions.advice = advice;
    FakeModelDownloader downloader;
    FakeSpeechModels models;
    SpeechModelDownload download(downloader, models, settings, SpeechModelDownload::Machine{9, 16'000'000'000});
    OnboardingModel model(settings, manager, languageModel, &download);
    EXPECT_EQ(model.steps()[1].buttonTitle, QStringLiteral("Modell herunterladen…"));
    EXPECT_TRUE(model.showsDownload());

    model.pressStep(2);
    EXPECT_EQ(download.phase(), SpeechModelDownload::Phase::choosing);
    EXPECT_EQ(model.steps()[1].buttonTitle, QString()) << "the choices show; no second button";
    download.start();

    // The model is in place: the step turns green at once and the advice goes with it.
    permissions.speech = AuthorizationStatus::authorized;
    downloader.finish();
    EXPECT_TRUE(isGranted(model.speech()));
    EXPECT_NE(model.steps()[1].detail, advice);
    EXPECT_EQ(model.steps()[1].buttonTitle, QString());
}
