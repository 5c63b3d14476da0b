#include "SettingsWidgets.h"

#include "audio/InputLevelMonitor.h"
#include "settings/AudioSettingsTab.h"
#include "settings/LevelMeter.h"
#include "settings/PermissionRow.h"
#include "settings/PermissionsSettingsTab.h"
#include "shell/style/SectionHeading.h"
#include "settings/StatisticsSettingsTab.h"
#include "settings/TintedBox.h"
#include "shell/speechmodel/ModelDownloadView.h"
#include "shell/style/BrandNotice.h"
#include "shell/style/FormSection.h"

#include "support/TestSupport.h"

#include "platform/core/Folders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace {

Published<bool> &toggleSetting(AppSettings &s, const QString &name)
{
    static const std::map<QString, Published<bool> AppSettings::*> table{
        {"dictationCommandsEnabled", &AppSettings::dictationCommandsEnabled},
        {"checkForUpdatesAtLaunch", &AppSettings::checkForUpdatesAtLaunch},
        {"showLevelMeter", &AppSettings::showLevelMeter},
        {"playStartSound", &AppSettings::playStartSound},
        {"playStopSound", &AppSettings::playStopSound},
        {"onDeviceRecognitionOnly", &AppSettings::onDeviceRecognitionOnly},
        {"contextAwareStyle", &AppSettings::contextAwareStyle},
        {"historyEnabled", &AppSettings::historyEnabled},
        {"historyKeepAudio", &AppSettings::historyKeepAudio},
        {"learnFromCorrections", &AppSettings::learnFromCorrections},
    };
    return s.*table.at(name);
}

} // namespace

TEST(SettingsTabs, EveryToggleWritesItsSettingAndFollowsAChangeMadeElsewhere)
{
    struct Case {
        SettingsSection section;
        const char *name;
    };
    const Case cases[] = {
        {SettingsSection::general, "dictationCommandsEnabled"}, {SettingsSection::general, "checkForUpdatesAtLaunch"},
        {SettingsSection::audio, "showLevelMeter"},             {SettingsSection::audio, "playStartSound"},
        {SettingsSection::audio, "playStopSound"},              {SettingsSection::transcription, "onDeviceRecognitionOnly"},
        {SettingsSection::enhancement, "contextAwareStyle"},    {SettingsSection::privacy, "historyEnabled"},
        {SettingsSection::privacy, "historyKeepAudio"},         {SettingsSection::privacy, "learnFromCorrections"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ShownSettings shown(c.section);
        auto *box = shown.find<QCheckBox>(QString::fromUtf8(c.name));
        ASSERT_NE(box, nullptr);
        Published<bool> &setting = toggleSetting(shown.fixture.settings, QString::fromUtf8(c.name));
        const bool before = setting();
        EXPECT_EQ(box->isChecked(), before);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        EXPECT_EQ(setting(), !before);
        setting = before;
        EXPECT_EQ(box->isChecked(), before);
    }
}

TEST(SettingsTabs, EveryPickerWritesItsSettingAndFollowsAChangeMadeElsewhere)
{
    struct Case {
        SettingsSection section;
        const char *name;
        int chosen;
        std::function<bool(const AppSettings &)> stored;
        std::function<void(AppSettings &)> changeElsewhere;
        int shownAfterwards;
    };
    const Case cases[] = {
        {SettingsSection::general, "dictationLanguage", 1,
         [](const AppSettings &s) { return s.language() == DictationLanguage::english; },
         [](AppSettings &s) { s.language = DictationLanguage::system; }, 2},
        {SettingsSection::audio, "maxDictationMinutes", 0, [](const AppSettings &s) { return s.maxDictationMinutes() == 0; },
         [](AppSettings &s) { s.maxDictationMinutes = 60; }, 4},
        {SettingsSection::transcription, "engine", 0,
         [](const AppSettings &s) { return s.engine() == TranscriptionEngine::speechAnalyzer; },
         [](AppSettings &s) { s.engine = TranscriptionEngine::pocketSphinx; }, 1},
        {SettingsSection::enhancement, "writingStyle", 3,
         [](const AppSettings &s) { return s.writingStyle() == WritingStyle::neutral; },
         [](AppSettings &s) { s.writingStyle = WritingStyle::brief; }, 1},
        {SettingsSection::privacy, "historyRetentionDays", 3, [](const AppSettings &s) { return s.historyRetentionDays() == 0; },
         [](AppSettings &s) { s.historyRetentionDays = 7; }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ShownSettings shown(c.section);
        auto *combo = shown.find<QComboBox>(QString::fromUtf8(c.name));
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(c.chosen);
        EXPECT_TRUE(c.stored(shown.fixture.settings));
        c.changeElsewhere(shown.fixture.settings);
        EXPECT_EQ(combo->currentIndex(), c.shownAfterwards);
    }
}

TEST(SettingsTabs, UnknownStoredValuesSelectNothingAndChangeNothing)
{
    struct Case {
        SettingsSection section;
        const char *name;
        std::function<void(AppSettings &)> storeUnknown;
        std::function<bool(const AppSettings &)> unchanged;
    };
    const Case cases[] = {
        {SettingsSection::audio, "maxDictationMinutes", [](AppSettings &s) { s.maxDictationMinutes = 7; },
         [](const AppSettings &s) { return s.maxDictationMinutes() == 7; }},
        {SettingsSection::privacy, "historyRetentionDays", [](AppSettings &s) { s.historyRetentionDays = 14; },
         [](const AppSettings &s) { return s.historyRetentionDays() == 14; }},
        {SettingsSection::audio, "inputDevice", [](AppSettings &s) { s.inputDeviceUID = QStringLiteral("unplugged"); },
         [](const AppSettings &s) { return s.inputDeviceUID() == QStringLiteral("unplugged"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ShownSettings shown(SettingsSection::general);
        c.storeUnknown(shown.fixture.settings);
        shown.view->select(c.section);
        auto *combo = shown.find<QComboBox>(QString::fromUtf8(c.name));
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->currentIndex(), -1);
        EXPECT_TRUE(c.unchanged(shown.fixture.settings));
        // Set while the tab is open, too.
        c.storeUnknown(shown.fixture.settings);
        EXPECT_EQ(combo->currentIndex(), -1);
        EXPECT_TRUE(c.unchanged(shown.fixture.settings));
    }
}

TEST(GeneralTab, HotkeyControlsWriteTheWholeConfigurationWithOneFieldReplaced)
{
    ShownSettings shown(SettingsSection::general);
    AppSettings &settings = shown.fixture.settings;
    settings.hotkey = HotkeyConfig{HotkeyConfig::Mode::holdModifier, ModifierKey::fn, ComboHotkey::controlSpace};
    auto *modifier = shown.find<QComboBox>(QStringLiteral("hotkeyModifier"));
    auto *combo = shown.find<QComboBox>(QStringLiteral("hotkeyCombo"));
    auto *active = shown.find<QLabel>(QStringLiteral("hotkeyActive"));
    auto *holdCombo = shown.find<QRadioButton>(QStringLiteral("hotkeyMode_holdCombo"));
    auto *holdModifier = shown.find<QRadioButton>(QStringLiteral("hotkeyMode_holdModifier"));
    ASSERT_TRUE(modifier && combo && active && holdCombo && holdModifier);
    EXPECT_TRUE(holdModifier->isChecked());
    EXPECT_TRUE(modifier->isVisible());
    EXPECT_FALSE(combo->isVisible());
    EXPECT_EQ(modifier->currentText(), displayName(ModifierKey::fn));
    EXPECT_EQ(active->text(), settings.hotkey().displayName());

    holdCombo->click();
    EXPECT_EQ(settings.hotkey(), (HotkeyConfig{HotkeyConfig::Mode::holdCombo, ModifierKey::fn, ComboHotkey::controlSpace}));
    EXPECT_FALSE(modifier->isVisible());
    EXPECT_TRUE(combo->isVisible());
    EXPECT_EQ(combo->currentText(), displayName(ComboHotkey::controlSpace));
    EXPECT_EQ(active->text(), settings.hotkey().displayName());

    combo->setCurrentIndex(2);
    EXPECT_EQ(settings.hotkey(), (HotkeyConfig{HotkeyConfig::Mode::holdCombo, ModifierKey::fn, ComboHotkey::superShiftD}));
    holdModifier->click();
    modifier->setCurrentIndex(3);
    EXPECT_EQ(settings.hotkey(),
              (HotkeyConfig{HotkeyConfig::Mode::holdModifier, ModifierKey::rightShift, ComboHotkey::superShiftD}));
    // The stored value itself, as the file keeps it.
    EXPECT_EQ(HotkeyConfig::fromJson(shown.fixture.domain.value(QStringLiteral("hotkeyConfig")).toByteArray()),
              settings.hotkey());

    // A change from elsewhere moves every control.
    settings.hotkey = HotkeyConfig{HotkeyConfig::Mode::holdCombo, ModifierKey::leftAlt, ComboHotkey::altSpace};
    EXPECT_TRUE(holdCombo->isChecked());
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(modifier->currentIndex(), 5);
}

TEST(GeneralTab, TheKeyboardDevicesChoiceShowsOnlyWhereOfferedAndIsStoredAtOnce)
{
    const auto shownWith = [](SettingsFixture &fixture, GeneralTabModel model) {
        fixture.generalTab = model;
        auto view = std::make_unique<SettingsView>(fixture.services(), SettingsSection::general);
        view->resize(800, 580);
        view->show();
        return view;
    };
    const struct {
        const char *name;
        GeneralTabModel model;
    } hidden[] = {
        {"nothing told", GeneralTabModel{}},
        {"the desktop reports releases", GeneralTabModel{HotkeyTrigger::Reports::pressAndRelease, true}},
        {"the devices are not readable", GeneralTabModel{HotkeyTrigger::Reports::pressOnly, false}},
        {"nothing binds, the devices are not readable", GeneralTabModel{HotkeyTrigger::Reports::pressAndRelease, false, true}},
    };
    for (const auto &h : hidden) {
        SettingsFixture fixture;
        const auto view = shownWith(fixture, h.model);
        EXPECT_EQ(view->findChild<QCheckBox *>(QStringLiteral("hotkeyReadsInputDevices")), nullptr) << h.name;
    }

    // Offered where the desktop only toggles (GNOME 43), and where no route binds the hotkey at
    // all (KDE Plasma without the GlobalShortcuts portal).
    const struct {
        const char *name;
        GeneralTabModel model;
        QString explanation, footer, active;
    } shown[] = {
        {"the desktop toggles", GeneralTabModel{HotkeyTrigger::Reports::pressOnly, true},
         GeneralTabModel::inputDevicesExplanation, GeneralTabModel::hotkeyFooterFor(HotkeyTrigger::Reports::pressOnly),
         QStringLiteral("AltGr (rechte Alt-Taste) drücken (ein/aus)")},
        {"nothing binds", GeneralTabModel{HotkeyTrigger::Reports::pressAndRelease, true, true},
         GeneralTabModel::unboundInputDevicesExplanation, GeneralTabModel::unboundFooterWithChoice,
         QStringLiteral("keiner – dieser Desktop bindet den Hotkey nicht")},
    };
    for (const auto &c : shown) {
        SettingsFixture fixture;
        const auto view = shownWith(fixture, c.model);
        auto *box = view->findChild<QCheckBox *>(QStringLiteral("hotkeyReadsInputDevices"));
        auto *explanation = view->findChild<QLabel *>(QStringLiteral("hotkeyReadsInputDevicesExplanation"));
        auto *active = view->findChild<QLabel *>(QStringLiteral("hotkeyActive"));
        ASSERT_TRUE(box && explanation && active) << c.name;
        EXPECT_TRUE(box->isVisible()) << c.name;
        EXPECT_FALSE(box->isChecked()) << c.name;
        EXPECT_TRUE(explanation->isVisible()) << c.name;
        EXPECT_EQ(explanation->text(), c.explanation) << c.name;
        EXPECT_EQ(active->text(), c.active) << c.name;

        auto *section = box->parentWidget();
        while (section && !qobject_cast<FormSection *>(section))
            section = section->parentWidget();
        ASSERT_TRUE(section) << c.name;
        QLabel *footer = static_cast<FormSection *>(section)->footer();
        EXPECT_EQ(footer->text(), c.footer) << c.name;

        box->click();
        EXPECT_TRUE(fixture.settings.hotkeyReadsInputDevices()) << c.name;
        EXPECT_EQ(fixture.domain.value(QStringLiteral("hotkeyReadsInputDevices")), QVariant(true)) << c.name;
        // Held through the devices, the footer no longer says holding is impossible.
        EXPECT_EQ(footer->text(), GeneralTabModel::hotkeyFooter) << c.name;
        EXPECT_EQ(active->text(), QStringLiteral("AltGr (rechte Alt-Taste) halten")) << c.name;
        // A change from elsewhere moves the box.
        fixture.settings.hotkeyReadsInputDevices = false;
        EXPECT_FALSE(box->isChecked()) << c.name;
        EXPECT_EQ(footer->text(), c.footer) << c.name;
        EXPECT_EQ(active->text(), c.active) << c.name;
    }
}

// Where no route binds and the devices cannot be read, the footer and "Aktiv" say so, not holding.
TEST(GeneralTab, WhereNothingBindsTheHotkeyTheTabSaysSo)
{
    const GeneralTabModel model{HotkeyTrigger::Reports::pressAndRelease, false, true};
    EXPECT_EQ(model.footerFor(false), GeneralTabModel::unboundFooter);
    EXPECT_EQ(model.footerFor(true), GeneralTabModel::unboundFooter) << "the devices cannot be read";
    EXPECT_EQ(model.activeText(HotkeyConfig::defaultConfig(), false), QStringLiteral("keiner – dieser Desktop bindet den Hotkey nicht"));
    const GeneralTabModel toggles{HotkeyTrigger::Reports::pressOnly, false};
    EXPECT_EQ(toggles.activeText(HotkeyConfig{HotkeyConfig::Mode::holdCombo, ModifierKey::altGr, ComboHotkey::superShiftD}, false),
              QStringLiteral("Super + Umschalt + D drücken (ein/aus)"));
}

TEST(AudioTab, ProbeRunsWhileShownAndFollowsTheChosenMicrophone)
{
    ShownSettings shown(SettingsSection::audio);
    auto *tab = qobject_cast<AudioSettingsTab *>(shown.view->currentTab());
    ASSERT_NE(tab, nullptr);
    FakeAudioEngine *engine = shown.fixture.probeEngines.back();
    auto *microphone = shown.find<QComboBox>(QStringLiteral("inputDevice"));
    auto *status = shown.find<QLabel>(QStringLiteral("probeStatus"));
    auto *meter = shown.find<LevelMeter>(QStringLiteral("probeMeter"));
    ASSERT_TRUE(microphone && status && meter);
    EXPECT_TRUE(tab->monitor().isRunning());
    EXPECT_EQ(status->text(), QStringLiteral("hört mit"));
    EXPECT_EQ(meter->accessibleName(), QStringLiteral("Eingangspegel"));
    EXPECT_DOUBLE_EQ(meter->targetFill(), 3);
    ASSERT_EQ(microphone->count(), 3);
    EXPECT_EQ(microphone->itemText(0), QStringLiteral("Systemvorgabe folgen (Eingebautes Mikrofon)"));
    EXPECT_EQ(microphone->currentIndex(), 0);

    // Sorted by name: the built-in microphone, then the headset.
    engine->clearTranscript();
    microphone->setCurrentIndex(2);
    EXPECT_EQ(shown.fixture.settings.inputDeviceUID(), QStringLiteral("usb-headset"));
    EXPECT_TRUE(engine->transcript().contains(QStringLiteral("setInputDevice(2)"))) << engine->transcript().join(' ').toStdString();
    EXPECT_TRUE(tab->monitor().isRunning());
    EXPECT_EQ(microphone->currentIndex(), 2);

    // Plugged in while the tab is open.
    shown.fixture.devices.add(FakeInputDevices::input(3, QStringLiteral("webcam"), QStringLiteral("Webcam")));
    shown.fixture.devices.announceChange();
    EXPECT_EQ(microphone->count(), 4);
    EXPECT_EQ(microphone->currentText(), QStringLiteral("USB-Headset"));
    // Unplugged: the stored choice stays, the picker shows no row.
    shown.fixture.devices.remove(SettingsFixture::headsetID);
    shown.fixture.devices.announceChange();
    EXPECT_EQ(microphone->count(), 3);
    EXPECT_EQ(microphone->currentIndex(), -1);
    EXPECT_EQ(shown.fixture.settings.inputDeviceUID(), QStringLiteral("usb-headset"));

    // Going off screen stops the probe; coming back starts it again.
    shown.view->hide();
    EXPECT_FALSE(tab->monitor().isRunning());
    EXPECT_EQ(status->text(), QStringLiteral("aus"));
    shown.view->show();
    EXPECT_TRUE(tab->monitor().isRunning());
}

TEST(AudioTab, NoInputShowsTheMonitorsReasonAndNoDefaultName)
{
    SettingsFixture fixture;
    fixture.devices.setDevices({});
    fixture.devices.setDefaultInputID(std::nullopt);
    SettingsView view(fixture.services(), SettingsSection::audio);
    view.show();
    auto *tab = qobject_cast<AudioSettingsTab *>(view.currentTab());
    ASSERT_NE(tab, nullptr);
    auto *microphone = view.findChild<QComboBox *>(QStringLiteral("inputDevice"));
    auto *status = view.findChild<QLabel *>(QStringLiteral("probeStatus"));
    EXPECT_EQ(microphone->itemText(0), QStringLiteral("Systemvorgabe folgen (unbekannt)"));
    ASSERT_TRUE(tab->monitor().failure());
    EXPECT_EQ(status->text(), *tab->monitor().failure());
}

TEST(TranscriptionTab, TheClassicRecognizersToggleKeepsItsValueWhileHidden)
{
    ShownSettings shown(SettingsSection::transcription);
    auto *engine = shown.find<QComboBox>(QStringLiteral("engine"));
    auto *onDevice = shown.find<QCheckBox>(QStringLiteral("onDeviceRecognitionOnly"));
    auto *caption = shown.find<QLabel>(QStringLiteral("engineCaption"));
    ASSERT_TRUE(engine && onDevice && caption);
    EXPECT_EQ(engine->currentText(), QStringLiteral("PocketSphinx (klassisch)"));
    EXPECT_TRUE(onDevice->isVisible());
    const bool onDeviceBefore = shown.fixture.settings.onDeviceRecognitionOnly();
    engine->setCurrentIndex(0);
    EXPECT_FALSE(onDevice->isVisible());
    EXPECT_TRUE(caption->text().contains(QStringLiteral("Whisper erkennt auf diesem Rechner")));
    EXPECT_EQ(shown.fixture.settings.onDeviceRecognitionOnly(), onDeviceBefore);
    engine->setCurrentIndex(1);
    EXPECT_TRUE(onDevice->isVisible());
    EXPECT_EQ(onDevice->isChecked(), onDeviceBefore);
}

// The offer, the three choices, the progress and the end, each shown in its phase; a finished
// download names the new model at once.
TEST(TranscriptionTab, ModelDownloadShowsEachPhaseAndTheNewModel)
{
    ShownSettings shown(SettingsSection::transcription);
    SettingsFixture &f = shown.fixture;
    auto *offer = shown.find<QPushButton>(QStringLiteral("modelDownloadOffer"));
    auto *choices = shown.find<QWidget>(QStringLiteral("modelDownloadChoices"));
    auto *progress = shown.find<QProgressBar>(QStringLiteral("modelDownloadProgress"));
    auto *status = shown.find<QLabel>(QStringLiteral("modelDownloadStatus"));
    auto *lines = shown.find<QLabel>(QStringLiteral("modelLines"));
    ASSERT_TRUE(offer && choices && progress && status && lines);
    EXPECT_TRUE(lines->text().startsWith(QStringLiteral("Deutsch: Kein Whisper-Modell")));
    EXPECT_TRUE(offer->isVisible());
    EXPECT_FALSE(choices->isVisible());

    QTest::mouseClick(offer, Qt::LeftButton);
    EXPECT_TRUE(choices->isVisible());
    EXPECT_FALSE(offer->isVisible());
    auto *small = shown.find<QRadioButton>(QStringLiteral("modelDownloadChoice-ggml-small.bin"));
    auto *smallCost = shown.find<QLabel>(QStringLiteral("modelDownloadCost-ggml-small.bin"));
    ASSERT_TRUE(small && smallCost);
    EXPECT_EQ(smallCost->text(), f.modelDownload.costLine(1));
    small->click();
    QTest::mouseClick(shown.find<QPushButton>(QStringLiteral("modelDownloadStart")), Qt::LeftButton);
    EXPECT_EQ(f.downloader.lastRequest.fileName, QStringLiteral("ggml-small.bin"));
    EXPECT_TRUE(progress->isVisible());
    EXPECT_FALSE(choices->isVisible());

    f.downloader.progress(233LL << 20, 466LL << 20);
    EXPECT_EQ(progress->value(), 50);
    EXPECT_EQ(status->text(), QStringLiteral("Lädt ggml-small.bin … 50 % (233 MiB von 466 MiB)"));

    f.speechModels.models[QStringLiteral("de-DE")] = {QStringLiteral("ggml-small.bin"), 466LL << 20, QStringLiteral("small")};
    f.downloader.finish();
    EXPECT_FALSE(progress->isVisible());
    EXPECT_TRUE(offer->isVisible());
    EXPECT_TRUE(lines->text().startsWith(QStringLiteral("Deutsch: ggml-small.bin (small, 466 MiB)")));
    EXPECT_EQ(shown.find<QComboBox>(QStringLiteral("engine"))->currentText(), displayName(TranscriptionEngine::speechAnalyzer));

    // A failure says why and offers the download again; cancel keeps the part for later.
    QTest::mouseClick(offer, Qt::LeftButton);
    QTest::mouseClick(shown.find<QPushButton>(QStringLiteral("modelDownloadStart")), Qt::LeftButton);
    QTest::mouseClick(shown.find<QPushButton>(QStringLiteral("modelDownloadCancel")), Qt::LeftButton);
    EXPECT_EQ(f.downloader.transcript.last(), QStringLiteral("cancel"));
    EXPECT_TRUE(offer->isVisible());
    EXPECT_TRUE(status->text().contains(QStringLiteral("setzt dort fort")));
}

// A failure's line and "Erneut versuchen…" go once a model serves the language by another way (put
// into the folder by hand): the tab shows the green mark alone when it opens again.
TEST(TranscriptionTab, AModelInstalledSinceAFailureClearsItsLineAndRetry)
{
    ShownSettings shown(SettingsSection::transcription);
    SettingsFixture &f = shown.fixture;
    f.settings.language = DictationLanguage::german;
    auto *offer = shown.find<QPushButton>(QStringLiteral("modelDownloadOffer"));
    auto *status = shown.find<QLabel>(QStringLiteral("modelDownloadStatus"));
    ASSERT_TRUE(offer && status);
    f.modelDownload.start();
    f.downloader.finish(Problem::because(QStringLiteral("Keine Netzverbindung.")));
    EXPECT_EQ(offer->text(), QStringLiteral("Erneut versuchen…"));
    EXPECT_TRUE(status->isVisible());

    f.speechModels.models[QStringLiteral("de-DE")] = {QStringLiteral("ggml-base.bin"), 141LL << 20, QStringLiteral("base")};
    shown.view->hide();
    shown.view->show();
    EXPECT_EQ(offer->text(), QStringLiteral("Modell herunterladen…"));
    EXPECT_FALSE(status->isVisible());
    EXPECT_TRUE(shown.find<QLabel>(QStringLiteral("modelLines"))->text().startsWith(QStringLiteral("Deutsch: ggml-base.bin")));
}

TEST(EnhancementTab, ModeMovesSummaryStatusBoxAndStylePicker)
{
    ShownSettings shown(SettingsSection::enhancement);
    AppSettings &settings = shown.fixture.settings;
    auto *summary = shown.find<QLabel>(QStringLiteral("modeSummary"));
    auto *status = shown.find<TintedBox>(QStringLiteral("cleanupStatus"));
    auto *style = shown.find<QComboBox>(QStringLiteral("writingStyle"));
    auto *description = shown.find<QLabel>(QStringLiteral("styleDescription"));
    auto *none = shown.find<QRadioButton>(QStringLiteral("cleanupMode_none"));
    auto *local = shown.find<QRadioButton>(QStringLiteral("cleanupMode_local"));
    ASSERT_TRUE(summary && status && style && description && none && local);
    EXPECT_EQ(summary->text(), shortSummary(CleanupMode::rules));
    EXPECT_EQ(status->symbolName(), QStringLiteral("bolt"));
    const bool chosenBefore = settings.hasChosenCleanupMode();

    local->click();
    EXPECT_EQ(settings.cleanupMode(), CleanupMode::local);
    EXPECT_EQ(status->symbolName(), QStringLiteral("exclamationmark.circle"));
    EXPECT_EQ(status->colour(), Brand::warning);
    EXPECT_TRUE(status->text().endsWith(QStringLiteral(" Es wird regelbasiert bereinigt.")));

    none->click();
    EXPECT_EQ(settings.cleanupMode(), CleanupMode::none);
    EXPECT_FALSE(style->isEnabled());
    EXPECT_EQ(description->text(), shortDescription(settings.writingStyle()));
    EXPECT_EQ(summary->text(), shortSummary(CleanupMode::none));
    // The onboarding's flag is not the tab's to set.
    EXPECT_EQ(settings.hasChosenCleanupMode(), chosenBefore);

    settings.cleanupMode = CleanupMode::rules;
    EXPECT_TRUE(style->isEnabled());
    EXPECT_FALSE(none->isChecked());
    settings.writingStyle = WritingStyle::locker;
    EXPECT_EQ(description->text(), shortDescription(WritingStyle::locker));
}

TEST(EnhancementTab, TheStatusBoxAsksTheModelAgainAndFollowsItsAnswer)
{
    ShownSettings shown(SettingsSection::enhancement);
    FakeLanguageModel &model = shown.fixture.languageModel;
    auto *status = shown.find<TintedBox>(QStringLiteral("cleanupStatus"));
    auto *local = shown.find<QRadioButton>(QStringLiteral("cleanupMode_local"));
    ASSERT_TRUE(status && local);
    // In the mode rules there is nothing to ask.
    EXPECT_EQ(model.refreshCount(), 0);

    local->click();
    EXPECT_EQ(model.refreshCount(), 1);
    model.setAvailability(LanguageModel::Availability::available);
    model.setModelName(QStringLiteral("gemma2:2b"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return status->symbolName() == QStringLiteral("checkmark.seal.fill"); }));
    EXPECT_EQ(status->colour(), Brand::success);
    EXPECT_EQ(status->text(), QStringLiteral("Lokales Modell gemma2:2b – auf diesem Rechner gerechnet."));

    // Shown again, it asks again.
    shown.view->hide();
    model.setAvailability(LanguageModel::Availability::modelLoading);
    shown.view->show();
    EXPECT_EQ(model.refreshCount(), 2);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return status->symbolName() == QStringLiteral("exclamationmark.circle"); }));
    EXPECT_EQ(status->text(), QStringLiteral("Das lokale Modell wird noch geladen. Später erneut versuchen. Es wird "
                                             "regelbasiert bereinigt."));
}

TEST(PrivacyTab, HistorySwitchGreysItsDetailsAndTheLearningNoticeFollows)
{
    ShownSettings shown(SettingsSection::privacy);
    AppSettings &settings = shown.fixture.settings;
    auto *retention = shown.find<QComboBox>(QStringLiteral("historyRetentionDays"));
    auto *keepAudio = shown.find<QCheckBox>(QStringLiteral("historyKeepAudio"));
    auto *notice = shown.find<BrandNotice>(QStringLiteral("learningNotice"));
    ASSERT_TRUE(retention && keepAudio && notice);
    EXPECT_EQ(retention->currentText(), QStringLiteral("30 Tage"));
    EXPECT_TRUE(keepAudio->isEnabled());
    EXPECT_EQ(notice->text(), QStringLiteral("Ausgeschaltet: Es wird kein Feldinhalt gelesen."));

    settings.historyEnabled = false;
    EXPECT_FALSE(retention->isEnabled());
    EXPECT_FALSE(keepAudio->isEnabled());
    EXPECT_EQ(settings.historyRetentionDays(), 30);
    settings.historyEnabled = true;
    EXPECT_TRUE(retention->isEnabled());

    settings.learnFromCorrections = true;
    EXPECT_EQ(notice->symbolName(), QStringLiteral("eye"));
    EXPECT_EQ(notice->tone(), BrandNotice::Tone::warning);
    settings.learnFromCorrections = false;
    EXPECT_EQ(notice->tone(), BrandNotice::Tone::neutral);
    EXPECT_EQ(notice->symbolName(), QStringLiteral("eye.slash"));
}

TEST(StatisticsTab, FiguresFollowTheCountersAndTheResetAsksFirst)
{
    ShownSettings shown(SettingsSection::statistics);
    UsageStatistics &statistics = shown.fixture.statistics;
    auto *tab = qobject_cast<StatisticsSettingsTab *>(shown.view->currentTab());
    auto *dictations = shown.find<QLabel>(QStringLiteral("statDictations"));
    auto *since = shown.find<QLabel>(QStringLiteral("statSince"));
    auto *reset = shown.find<QPushButton>(QStringLiteral("resetStatistics"));
    ASSERT_TRUE(tab && dictations && since && reset);
    EXPECT_EQ(dictations->text(), QStringLiteral("0"));
    EXPECT_EQ(since->text(), QStringLiteral("–"));

    statistics.record(QStringLiteral("eins zwei drei"), 2.0);
    EXPECT_EQ(dictations->text(), QStringLiteral("1"));
    EXPECT_NE(since->text(), QStringLiteral("–"));

    struct Case {
        const char *button;
        qint64 countAfterwards;
    };
    for (const Case c : {Case{"cancelReset", 1}, Case{"confirmReset", 0}}) {
        SCOPED_TRACE(c.button);
        reset->click();
        QMessageBox *confirmation = tab->resetConfirmation();
        ASSERT_NE(confirmation, nullptr);
        EXPECT_EQ(confirmation->text(), QStringLiteral("Zählung zurücksetzen?"));
        auto *button = confirmation->findChild<QPushButton *>(QString::fromUtf8(c.button));
        ASSERT_NE(button, nullptr);
        button->click();
        EXPECT_EQ(statistics.dictationCount(), c.countAfterwards);
        EXPECT_TRUE(TestSupport::waitUntil([&] { return tab->resetConfirmation() == nullptr; }));
    }
    EXPECT_EQ(dictations->text(), QStringLiteral("0"));
    EXPECT_EQ(since->text(), QStringLiteral("–"));
}

// A model put into the folder while the tab shows: the row turns green and its advice goes with it.
TEST(PermissionsSettingsTab, TheSpeechRowsTextFollowsItsState)
{
    ShownSettings shown(SettingsSection::permissions);
    const QString advice = QStringLiteral("Spracherkennung nicht verfügbar: Für de-DE ist kein Erkenner installiert.");
    shown.fixture.permissionStore.speech = AuthorizationStatus::denied;
    shown.fixture.permissionStore.advice = advice;
    auto *tab = qobject_cast<PermissionsSettingsTab *>(shown.view->currentTab());
    ASSERT_NE(tab, nullptr);
    tab->refresh();
    auto *speech = shown.find<PermissionRow>(QStringLiteral("permission_Privacy_SpeechRecognition"));
    ASSERT_NE(speech, nullptr);
    auto *detail = speech->findChild<QLabel *>(QStringLiteral("permissionDetail"));
    EXPECT_EQ(detail->text(), advice);
    shown.fixture.permissionStore.speech = AuthorizationStatus::authorized;
    tab->refresh();
    EXPECT_EQ(detail->text(), QStringLiteral("Wandelt die Aufnahme in Text um."));
}

// No desktop grants speech recognition: a model does. Where the program downloads models, the
// speech row offers the download in place of "Öffnen…" and shows its choice below.
TEST(PermissionsSettingsTab, WithoutAModelTheSpeechRowOffersTheDownload)
{
    ShownSettings shown(SettingsSection::permissions);
    shown.fixture.permissionStore.speech = AuthorizationStatus::denied;
    auto *tab = qobject_cast<PermissionsSettingsTab *>(shown.view->currentTab());
    ASSERT_NE(tab, nullptr);
    tab->refresh();
    auto *speech = shown.find<PermissionRow>(QStringLiteral("permission_Privacy_SpeechRecognition"));
    ASSERT_NE(speech, nullptr);
    auto *button = speech->findChild<QPushButton *>(QStringLiteral("openSettings"));
    auto *download = tab->findChild<ModelDownloadView *>();
    ASSERT_TRUE(button && download);
    EXPECT_EQ(button->text(), QStringLiteral("Modell herunterladen…"));
    EXPECT_TRUE(button->isVisible());
    button->click();
    EXPECT_EQ(shown.fixture.modelDownload.phase(), SpeechModelDownload::Phase::choosing);
    EXPECT_FALSE(button->isVisible()) << "the choice below takes over";
    EXPECT_TRUE(download->isVisible());
    EXPECT_TRUE(shown.fixture.permissionStore.transcript().filter(QStringLiteral("openSettings")).isEmpty());
    EXPECT_FALSE(tab->hint()->isVisible());
    // The other rows keep their way into the desktop's settings.
    auto *accessibility = shown.find<PermissionRow>(QStringLiteral("permission_Privacy_Accessibility"));
    EXPECT_EQ(accessibility->findChild<QPushButton *>(QStringLiteral("openSettings"))->text(), QStringLiteral("Öffnen…"));
}

// Without the download (a build without whisper) the hint names the folder the chosen engine reads.
TEST(PermissionsTabModel, TheSpeechHintNamesTheFolderOfTheChosenEngine)
{
    using Pane = PermissionsManager::SettingsPane;
    const QString folder = Folders::programFolder() + QStringLiteral("/models");
    EXPECT_TRUE(PermissionsTabModel::hintAfterOpening(false, Pane::speech, TranscriptionEngine::speechAnalyzer)
                    ->contains(QStringLiteral("„") + folder + QStringLiteral("/whisper“")));
    EXPECT_TRUE(PermissionsTabModel::hintAfterOpening(false, Pane::speech, TranscriptionEngine::pocketSphinx)
                    ->contains(QStringLiteral("„") + folder + QStringLiteral("/“ (zum Beispiel „de-DE“)")));
    EXPECT_FALSE(PermissionsTabModel::hintAfterOpening(true, Pane::speech, TranscriptionEngine::speechAnalyzer));
    PermissionsTabModel::SpeechDownload offered{true, false};
    FakePermissions store;
    store.speech = AuthorizationStatus::denied;
    FakeAccessibility accessibility;
    FakeWorkspace workspace;
    const PermissionsManager manager(store, accessibility, workspace);
    EXPECT_EQ(PermissionsTabModel::rows(manager, offered)[1].button, QStringLiteral("Modell herunterladen…"));
    EXPECT_EQ(PermissionsTabModel::rows(manager, {true, true})[1].button, QString()) << "while the choice shows";
    EXPECT_EQ(PermissionsTabModel::rows(manager)[1].button, QStringLiteral("Öffnen…"));
}

TEST(PermissionsSettingsTab, RowsOpenTheDesktopsSettingsAndTurnGreenOnTheNextTick)
{
    ShownSettings shown(SettingsSection::permissions);
    shown.fixture.accessibility.trusted = false;
    auto *tab = qobject_cast<PermissionsSettingsTab *>(shown.view->currentTab());
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(tab->isTicking());
    // Every 1.5 s, not whenever a coarse timer's tolerance lets it fire.
    const QList<QTimer *> timers = tab->findChildren<QTimer *>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(timers.size(), 1);
    EXPECT_EQ(timers.first()->timerType(), Qt::PreciseTimer);
    tab->refresh();
    auto *microphone = shown.find<PermissionRow>(QStringLiteral("permission_Privacy_Microphone"));
    auto *accessibility = shown.find<PermissionRow>(QStringLiteral("permission_Privacy_Accessibility"));
    ASSERT_TRUE(microphone && accessibility);
    auto *open = accessibility->findChild<QPushButton *>(QStringLiteral("openSettings"));
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->isVisible());
    open->click();
    // The settings page, never the platform's question.
    EXPECT_EQ(shown.fixture.permissionStore.transcript(), QStringList{QStringLiteral("openSettings(accessibility)")});
    EXPECT_EQ(shown.fixture.accessibility.transcript().filter(QStringLiteral("requestTrust")), QStringList{});
    EXPECT_FALSE(tab->hint()->isVisible());
    // Without a settings program the press says what to do by hand instead of doing nothing.
    shown.fixture.permissionStore.settingsAvailable = false;
    open->click();
    EXPECT_TRUE(tab->hint()->isVisible());
    EXPECT_EQ(tab->hint()->text(), PermissionsManager::settingsHint(PermissionsManager::SettingsPane::accessibility));
    shown.fixture.permissionStore.settingsAvailable = true;
    open->click();
    EXPECT_FALSE(tab->hint()->isVisible());

    shown.fixture.permissionStore.microphone = AuthorizationStatus::authorized;
    EXPECT_TRUE(TestSupport::waitUntil([&] { return microphone->state() == PermissionState::granted; },
                                       PermissionsTabModel::refreshInterval * 2));
    EXPECT_FALSE(microphone->findChild<QPushButton *>(QStringLiteral("openSettings"))->isVisible());

    shown.view->hide();
    EXPECT_FALSE(tab->isTicking());
}

// Below the permissions, the desktop's needs: served green, missing an empty circle, neither
// with a button; a route that changes shows on the next read.
TEST(PermissionsSettingsTab, TheDesktopsNeedsFollowTheirRoutes)
{
    ShownSettings shown(SettingsSection::permissions);
    auto *tab = qobject_cast<PermissionsSettingsTab *>(shown.view->currentTab());
    ASSERT_NE(tab, nullptr);
    auto *heading = shown.find<SectionHeading>(QStringLiteral("desktopHeading"));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text(), QStringLiteral("Dieser Desktop: sway (Wayland)"));
    auto *hotkey = shown.find<PermissionRow>(QStringLiteral("need_Hotkey"));
    auto *frontmost = shown.find<PermissionRow>(QStringLiteral("need_Vordergrund-Programm"));
    ASSERT_TRUE(hotkey && frontmost);
    EXPECT_EQ(hotkey->state(), PermissionState::granted);
    EXPECT_EQ(frontmost->state(), PermissionState::notDetermined);
    EXPECT_EQ(frontmost->findChild<QLabel *>(QStringLiteral("permissionDetail"))->text(),
              QStringLiteral("Für Wayland-Programme unbekannt"));
    for (PermissionRow *row : {hotkey, frontmost})
        EXPECT_EQ(row->findChild<QPushButton *>(QStringLiteral("openSettings")), nullptr);

    // The hotkey's registration was lost and no route binds it now.
    shown.fixture.desktop.needs[0] = {DesktopReport::hotkey, {}, QStringLiteral("Dieser Desktop bindet den Hotkey nicht")};
    tab->refresh();
    EXPECT_EQ(hotkey->state(), PermissionState::notDetermined);
    EXPECT_EQ(hotkey->findChild<QLabel *>(QStringLiteral("permissionDetail"))->text(),
              QStringLiteral("Dieser Desktop bindet den Hotkey nicht"));
}
