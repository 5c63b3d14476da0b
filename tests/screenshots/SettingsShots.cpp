#include "DesktopReports.h"
#include "Shots.h"

#include "settings/SettingsFixture.h"

#include "settings/SettingsView.h"

#include <QDateTime>
#include <QPushButton>

namespace {

// Each shot's models live to the end of the run, beyond the widget made over them.
SettingsFixture &newFixture()
{
    static std::vector<std::unique_ptr<SettingsFixture>> fixtures;
    fixtures.push_back(std::make_unique<SettingsFixture>());
    return *fixtures.back();
}

std::unique_ptr<QWidget> window(SettingsFixture &fixture, SettingsSection section)
{
    auto view = std::make_unique<SettingsView>(fixture.services(), section);
    view->setFixedSize(800, 580);
    return view;
}

Shot shot(const char *name, SettingsSection section, std::function<void(SettingsFixture &)> prepare = {})
{
    return {QString::fromUtf8(name), [section, prepare] {
                SettingsFixture &fixture = newFixture();
                if (prepare)
                    prepare(fixture);
                return window(fixture, section);
            }};
}

void grantAll(SettingsFixture &fixture)
{
    fixture.permissionStore.microphone = AuthorizationStatus::authorized;
    fixture.permissionStore.speech = AuthorizationStatus::authorized;
}

const ShotRegistration shots({
    shot("settings-general", SettingsSection::general),
    shot("settings-general-combo", SettingsSection::general,
         [](SettingsFixture &f) {
             HotkeyConfig config = f.settings.hotkey();
             config.mode = HotkeyConfig::Mode::holdCombo;
             f.settings.hotkey = config;
         }),
    // GNOME 43 where this account may not read the keyboard devices: the key toggles, and the
    // choices say so.
    shot("settings-general-toggling", SettingsSection::general,
         [](SettingsFixture &f) { f.generalTab = GeneralTabModel{HotkeyTrigger::Reports::pressOnly, false}; }),
    shot("settings-general-input-devices", SettingsSection::general,
         [](SettingsFixture &f) { f.generalTab = GeneralTabModel{HotkeyTrigger::Reports::pressOnly, true}; }),
    // Chosen: the footer no longer says holding is impossible.
    shot("settings-general-input-devices-chosen", SettingsSection::general,
         [](SettingsFixture &f) {
             f.generalTab = GeneralTabModel{HotkeyTrigger::Reports::pressOnly, true};
             f.settings.hotkeyReadsInputDevices = true;
         }),
    // No route binds the hotkey (KDE Plasma without the portal): the devices are offered there too.
    shot("settings-general-unbound-input-devices", SettingsSection::general,
         [](SettingsFixture &f) { f.generalTab = GeneralTabModel{HotkeyTrigger::Reports::pressAndRelease, true, true}; }),
    shot("settings-audio", SettingsSection::audio),
    shot("settings-audio-no-default", SettingsSection::audio,
         [](SettingsFixture &f) {
             f.devices.setDevices({});
             f.devices.setDefaultInputID(std::nullopt);
         }),
    shot("settings-transcription", SettingsSection::transcription),
    shot("settings-transcription-analyzer", SettingsSection::transcription,
         [](SettingsFixture &f) { f.settings.engine = TranscriptionEngine::speechAnalyzer; }),
    shot("settings-transcription-model-none", SettingsSection::transcription,
         [](SettingsFixture &f) { f.modelDownload.offer(); }),
    shot("settings-transcription-model-downloading", SettingsSection::transcription,
         [](SettingsFixture &f) {
             f.modelDownload.selected = 1;
             f.modelDownload.start();
             f.downloader.progress(172LL << 20, 466LL << 20);
         }),
    shot("settings-transcription-model-done", SettingsSection::transcription,
         [](SettingsFixture &f) {
             f.modelDownload.start();
             f.speechModels.models[QStringLiteral("de-DE")] = {QStringLiteral("ggml-base.bin"), 142LL << 20, QStringLiteral("base")};
             f.speechModels.models[QStringLiteral("en-US")] = {QStringLiteral("ggml-base.bin"), 142LL << 20, QStringLiteral("base")};
             f.downloader.finish();
         }),
    shot("settings-transcription-model-failed", SettingsSection::transcription,
         [](SettingsFixture &f) {
             f.modelDownload.start();
             f.downloader.finish(Problem::because(QStringLiteral(
                 "Die heruntergeladene Datei ist nicht das erwartete Modell (Prüfsumme falsch); sie wurde verworfen.")));
         }),
    shot("settings-transcription-model-interrupted", SettingsSection::transcription,
         [](SettingsFixture &f) {
             f.modelDownload.start();
             f.downloader.finish(Problem::because(QStringLiteral(
                 "Der Download ist unterbrochen: Die Verbindung brach mitten in der Antwort ab. Ein neuer Versuch setzt "
                 "an dieser Stelle fort.")));
         }),
    shot("settings-transcription-model-not-begun", SettingsSection::transcription,
         [](SettingsFixture &f) {
             f.modelDownload.start();
             f.downloader.finish(Problem::because(QStringLiteral(
                 "Der Download konnte nicht beginnen: Der Rechner huggingface.co wurde nicht gefunden – besteht eine "
                 "Netzverbindung?")));
         }),
    // A failure, then a model put into the folder by hand: the green mark alone.
    shot("settings-transcription-model-failed-then-installed", SettingsSection::transcription,
         [](SettingsFixture &f) {
             f.settings.language = DictationLanguage::german;
             f.modelDownload.start();
             f.downloader.finish(Problem::because(QStringLiteral("Keine Netzverbindung.")));
             f.speechModels.models[QStringLiteral("de-DE")] = {QStringLiteral("ggml-base.bin"), 141LL << 20, QStringLiteral("base")};
             f.modelDownload.forgetStaleLine();
         }),
    shot("settings-enhancement", SettingsSection::enhancement),
    shot("settings-enhancement-local", SettingsSection::enhancement,
         [](SettingsFixture &f) { f.settings.cleanupMode = CleanupMode::local; }),
    shot("settings-enhancement-local-ready", SettingsSection::enhancement,
         [](SettingsFixture &f) {
             f.settings.cleanupMode = CleanupMode::local;
             f.languageModel.setAvailability(LanguageModel::Availability::available);
             f.languageModel.setModelName(QStringLiteral("qwen2.5:3b"));
         }),
    shot("settings-enhancement-local-no-model", SettingsSection::enhancement,
         [](SettingsFixture &f) {
             f.settings.cleanupMode = CleanupMode::local;
             f.languageModel.setAvailability(LanguageModel::Availability::modelNotReady);
             f.languageModel.setModelName(QString());
         }),
    shot("settings-enhancement-none", SettingsSection::enhancement,
         [](SettingsFixture &f) { f.settings.cleanupMode = CleanupMode::none; }),
    shot("settings-privacy", SettingsSection::privacy),
    shot("settings-privacy-learning-history-off", SettingsSection::privacy,
         [](SettingsFixture &f) {
             f.settings.learnFromCorrections = true;
             f.settings.historyEnabled = false;
         }),
    shot("settings-statistics", SettingsSection::statistics,
         [](SettingsFixture &f) {
             f.statistics.dictationCount = 42;
             f.statistics.wordCount = 3300;
             f.statistics.spokenSeconds = 1500;
             f.statistics.firstUse = QDateTime(QDate(2026, 3, 2), QTime(9, 30));
         }),
    shot("settings-statistics-empty", SettingsSection::statistics),
    shot("settings-permissions", SettingsSection::permissions,
         [](SettingsFixture &f) {
             f.permissionStore.microphone = AuthorizationStatus::authorized;
             f.permissionStore.speech = AuthorizationStatus::denied;
             f.permissionStore.advice = QStringLiteral("Spracherkennung nicht verfügbar: Für de-DE ist kein Erkenner installiert. Ein Whisper-Modell "
                                      "dafür lädt „Modell herunterladen…“ in Einstellungen → Transkription; von Hand gehört eine "
                                      "Datei wie ggml-small.bin in den Ordner ~/.local/share/Quillmar/models/whisper, dann dort "
                                      "„Whisper“ wählen.");
             f.accessibility.trusted = false;
         }),
    // "Modell herunterladen…" pressed in the speech row: the download's choice below it.
    shot("settings-permissions-model-choice", SettingsSection::permissions,
         [](SettingsFixture &f) {
             f.permissionStore.microphone = AuthorizationStatus::authorized;
             f.permissionStore.speech = AuthorizationStatus::denied;
             f.modelDownload.offer();
         }),
    // Each desktop's needs below the permissions, all three granted.
    shot("settings-permissions-desktop-x11", SettingsSection::permissions,
         [](SettingsFixture &f) { grantAll(f); f.desktop = DesktopReports::x11(); }),
    shot("settings-permissions-desktop-sway", SettingsSection::permissions,
         [](SettingsFixture &f) { grantAll(f); f.desktop = DesktopReports::sway(); }),
    shot("settings-permissions-desktop-sway-no-tray", SettingsSection::permissions,
         [](SettingsFixture &f) { grantAll(f); f.desktop = DesktopReports::swayWithoutTrayBar(); }),
    shot("settings-permissions-desktop-kde-plasma", SettingsSection::permissions,
         [](SettingsFixture &f) { grantAll(f); f.desktop = DesktopReports::kdePlasma(); }),
    shot("settings-permissions-desktop-kde-no-hotkey", SettingsSection::permissions,
         [](SettingsFixture &f) { grantAll(f); f.desktop = DesktopReports::kdePlasmaWithoutShortcuts(); }),
    shot("settings-permissions-desktop-gnome43", SettingsSection::permissions,
         [](SettingsFixture &f) { grantAll(f); f.desktop = DesktopReports::gnome43(); }),
    {QStringLiteral("settings-permissions-no-settings-program"), [] {
         SettingsFixture &f = newFixture();
         f.accessibility.trusted = false;
         f.permissionStore.microphone = AuthorizationStatus::authorized;
         f.permissionStore.speech = AuthorizationStatus::authorized;
         f.permissionStore.settingsAvailable = false;
         auto view = window(f, SettingsSection::permissions);
         view->show();
         if (auto *row = view->findChild<QWidget *>(QStringLiteral("permission_Privacy_Accessibility")))
             if (auto *open = row->findChild<QPushButton *>(QStringLiteral("openSettings")))
                 open->click();
         return view;
     }},
});

} // namespace
