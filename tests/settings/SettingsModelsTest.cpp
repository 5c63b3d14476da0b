#include "settings/AudioTabModel.h"
#include "settings/EnhancementTabModel.h"
#include "settings/GeneralTabModel.h"
#include "settings/PermissionsTabModel.h"
#include "settings/PrivacyTabModel.h"
#include "settings/SettingsSectionInfo.h"
#include "settings/StatisticsTabModel.h"
#include "settings/TranscriptionTabModel.h"

#include "app/UsageStatistics.h"
#include "platform/fakes/FakeAccessibility.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/FakeLanguageModel.h"
#include "platform/fakes/FakePermissions.h"
#include "platform/fakes/FakeSpeechModels.h"
#include "platform/fakes/FakeWorkspace.h"
#include "platform/fakes/MemorySettingsDomain.h"
#include "system/PermissionsManager.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

template <typename T>
QStringList labels(const QList<PickerOption<T>> &options)
{
    QStringList result;
    for (const auto &option : options)
        result << option.label;
    return result;
}

} // namespace

TEST(SettingsSections, ElevenInSidebarOrderWithTitlesSymbolsAndExactRawValues)
{
    QStringList titles;
    for (const SettingsSection section : allCases<SettingsSection>()) {
        titles << title(section);
        EXPECT_FALSE(systemImage(section).isEmpty()) << rawValue(section).toStdString();
    }
    EXPECT_EQ(titles, (QStringList{"Allgemein", "Aufnahme", "Transkription", "Bereinigung", "Profile", "Bausteine",
                                   "Fachwortschatz", "Gesetze", "Verlauf & Lernen", "Statistik", "Berechtigungen"}));
    EXPECT_EQ(systemImage(SettingsSection::privacy), QStringLiteral("clock.arrow.circlepath"));
    EXPECT_EQ(fromRawValue<SettingsSection>(QStringLiteral("laws")), SettingsSection::laws);
    EXPECT_FALSE(fromRawValue<SettingsSection>(QStringLiteral("Laws")));
    EXPECT_FALSE(fromRawValue<SettingsSection>(QString()));
}

TEST(GeneralTabModel, TheHotkeyFooterSaysWhereHoldingIsNotPossible)
{
    EXPECT_EQ(GeneralTabModel::hotkeyFooterFor(HotkeyTrigger::Reports::pressAndRelease), GeneralTabModel::hotkeyFooter);
    EXPECT_TRUE(GeneralTabModel::hotkeyFooterFor(HotkeyTrigger::Reports::pressOnly)
                    .startsWith(QStringLiteral("Halten ist auf diesem Desktop nicht möglich: GNOME meldet nur")));
}

TEST(SettingsPickers, OfferTheValuesInOrderWithTheirDisplayNames)
{
    EXPECT_EQ(labels(GeneralTabModel::modeOptions()),
              (QStringList{"Modifier-Taste halten", "Tastenkombination halten"}));
    EXPECT_EQ(GeneralTabModel::modifierOptions().size(), 6);
    EXPECT_EQ(GeneralTabModel::comboOptions().size(), 3);
    EXPECT_EQ(GeneralTabModel::modifierOptions().front().label, displayName(ModifierKey::altGr));
    EXPECT_EQ(labels(GeneralTabModel::languageOptions()), (QStringList{"Deutsch", "Englisch", "Systemsprache"}));
    EXPECT_EQ(labels(AudioTabModel::lengthOptions()),
              (QStringList{"Keine Grenze", "5 Minuten", "15 Minuten", "30 Minuten", "60 Minuten"}));
    EXPECT_EQ(AudioTabModel::lengthOptions().front().value, 0);
    EXPECT_EQ(labels(PrivacyTabModel::retentionOptions()), (QStringList{"7 Tage", "30 Tage", "90 Tage", "Unbegrenzt"}));
    EXPECT_EQ(PrivacyTabModel::retentionOptions().back().value, 0);
    // What runs on Linux, by name; the stored raw values stay.
    EXPECT_EQ(labels(TranscriptionTabModel::engineOptions()),
              (QStringList{"Whisper (neuer Erkenner)", "PocketSphinx (klassisch)"}));
    EXPECT_EQ(labels(EnhancementTabModel::modeOptions()),
              (QStringList{"Sofort (regelbasiert)", "Lokal (Sprachmodell)", "Keine Bereinigung"}));
    EXPECT_EQ(labels(EnhancementTabModel::styleOptions()),
              (QStringList{"Aktenstil (Betreuer-Modus)", "Brief- und E-Mail-Ton", "Locker", "Neutral"}));
    EXPECT_EQ(optionIndex(PrivacyTabModel::retentionOptions(), qint64(14)), -1);
}

TEST(GeneralTabModel, TheKeyboardDevicesAreOfferedOnlyWhereHoldingNeedsThemAndTheyCanBeRead)
{
    const struct {
        HotkeyTrigger::Reports reports;
        bool readable;
        bool offered;
        // No route binds the hotkey at all.
        bool unbound = false;
    } cases[] = {{HotkeyTrigger::Reports::pressAndRelease, false, false},
                 {HotkeyTrigger::Reports::pressAndRelease, true, false},
                 {HotkeyTrigger::Reports::pressOnly, false, false},
                 {HotkeyTrigger::Reports::pressOnly, true, true},
                 {HotkeyTrigger::Reports::pressAndRelease, false, false, true},
                 {HotkeyTrigger::Reports::pressAndRelease, true, true, true}};
    for (const auto &c : cases) {
        EXPECT_EQ((GeneralTabModel{c.reports, c.readable, c.unbound}.offersInputDevicesChoice()), c.offered)
            << "press only " << (c.reports == HotkeyTrigger::Reports::pressOnly) << ", readable " << c.readable
            << ", unbound " << c.unbound;
    }
    EXPECT_FALSE(GeneralTabModel{}.offersInputDevicesChoice());
    // What the user agrees to is said plainly: every key, like a keylogger, and nothing kept.
    for (const char *said : {"jede Taste", "Keylogger", "Gruppe „input“", "keine Taste wird gespeichert"})
        for (const QString &explanation : {GeneralTabModel::inputDevicesExplanation, GeneralTabModel::unboundInputDevicesExplanation})
            EXPECT_TRUE(explanation.contains(QString::fromUtf8(said))) << said;
}

TEST(GeneralTabModel, EachHotkeyControlReplacesOnlyItsField)
{
    const HotkeyConfig stored{HotkeyConfig::Mode::holdModifier, ModifierKey::fn, ComboHotkey::superShiftD};
    EXPECT_EQ(GeneralTabModel::withMode(stored, HotkeyConfig::Mode::holdCombo),
              (HotkeyConfig{HotkeyConfig::Mode::holdCombo, ModifierKey::fn, ComboHotkey::superShiftD}));
    EXPECT_EQ(GeneralTabModel::withModifier(stored, ModifierKey::rightShift),
              (HotkeyConfig{HotkeyConfig::Mode::holdModifier, ModifierKey::rightShift, ComboHotkey::superShiftD}));
    EXPECT_EQ(GeneralTabModel::withCombo(stored, ComboHotkey::controlSpace),
              (HotkeyConfig{HotkeyConfig::Mode::holdModifier, ModifierKey::fn, ComboHotkey::controlSpace}));
    EXPECT_TRUE(GeneralTabModel::showsModifierPicker(stored));
    EXPECT_FALSE(GeneralTabModel::showsModifierPicker(GeneralTabModel::withMode(stored, HotkeyConfig::Mode::holdCombo)));
}

TEST(AudioTabModel, MicrophoneRowsStartWithTheSystemDefaultByItsCurrentName)
{
    const QList<AudioInputDevice> devices{{QStringLiteral("usb"), QStringLiteral("USB-Headset"), 2}};
    const auto withDefault = AudioTabModel::microphoneOptions(devices.front(), devices);
    EXPECT_EQ(labels(withDefault), (QStringList{"Systemvorgabe folgen (USB-Headset)", "USB-Headset"}));
    EXPECT_EQ(withDefault[0].value, std::nullopt);
    EXPECT_EQ(withDefault[1].value, QStringLiteral("usb"));
    EXPECT_EQ(AudioTabModel::microphoneOptions(std::nullopt, {}).front().label,
              QStringLiteral("Systemvorgabe folgen (unbekannt)"));
    // A stored device that is not attached: no row.
    EXPECT_EQ(optionIndex(withDefault, std::optional<QString>(QStringLiteral("gone"))), -1);
}

TEST(AudioTabModel, MeterFillAndProbeStatus)
{
    struct Case {
        float level;
        double fill;
    };
    for (const Case c : {Case{0, 3}, Case{0.01f, 3}, Case{0.5f, 70}, Case{1, 140}, Case{1.5f, 140}, Case{-1, 3}})
        EXPECT_DOUBLE_EQ(AudioTabModel::meterFill(c.level), c.fill) << c.level;
    EXPECT_EQ(AudioTabModel::probeStatus(true, std::nullopt), (AudioTabModel::ProbeStatus{"hört mit", false}));
    EXPECT_EQ(AudioTabModel::probeStatus(false, std::nullopt), (AudioTabModel::ProbeStatus{"aus", false}));
    EXPECT_EQ(AudioTabModel::probeStatus(false, QStringLiteral("Kein Eingang verfügbar.")),
              (AudioTabModel::ProbeStatus{"Kein Eingang verfügbar.", true}));
}

TEST(TranscriptionTabModel, TheToggleBelongsToTheClassicRecognizerAndTheTextsAreTrueOnLinux)
{
    EXPECT_TRUE(TranscriptionTabModel::showsOnDeviceToggle(TranscriptionEngine::pocketSphinx));
    EXPECT_FALSE(TranscriptionTabModel::showsOnDeviceToggle(TranscriptionEngine::speechAnalyzer));
    for (const QString &text : {TranscriptionTabModel::footer, TranscriptionTabModel::caption(TranscriptionEngine::pocketSphinx),
                                TranscriptionTabModel::caption(TranscriptionEngine::speechAnalyzer)}) {
        for (const char *apple : {"Mac", "Apple", "macOS"})
            EXPECT_FALSE(text.contains(QLatin1String(apple))) << text.toStdString();
    }
    const QString analyzer = TranscriptionTabModel::caption(TranscriptionEngine::speechAnalyzer);
    // Where the model goes, that it stays offline, and that the live preview comes from it.
    for (const char *part : {"~/.local/share/Quillmar/models/whisper", "ohne Netz", "Live-Vorschau", "PocketSphinx"})
        EXPECT_TRUE(analyzer.contains(QString::fromUtf8(part))) << part;
}

// Each language names the file that serves it and its size, or says what to do without one.
TEST(TranscriptionTabModel, ModelLinesNameTheFilePerLanguageOrTheWayToOne)
{
    FakeSpeechModels models;
    models.folder = QStringLiteral("~/models");
    EXPECT_EQ(TranscriptionTabModel::modelLines(models),
              (QStringList{QStringLiteral("Deutsch: Kein Whisper-Modell für diese Sprache im Ordner ~/models. "
                                          "„Modell herunterladen…“ lädt ein passendes."),
                           QStringLiteral("Englisch: Kein Whisper-Modell für diese Sprache im Ordner ~/models. "
                                          "„Modell herunterladen…“ lädt ein passendes.")}));
    models.models[QStringLiteral("de-DE")] = {QStringLiteral("ggml-small.bin"), 466LL << 20, QStringLiteral("small")};
    models.models[QStringLiteral("en-US")] = {QStringLiteral("ggml-test.bin"), 3LL << 20, QString()};
    EXPECT_EQ(TranscriptionTabModel::modelLines(models),
              (QStringList{QStringLiteral("Deutsch: ggml-small.bin (small, 466 MiB)"),
                           QStringLiteral("Englisch: ggml-test.bin (eigene Größe, 3 MiB)")}));
}

TEST(EnhancementTabModel, StatusBoxFollowsTheModeAndTheModelsAvailability)
{
    FakeLanguageModel model;
    using A = LanguageModel::Availability;
    struct Case {
        CleanupMode mode;
        A availability;
        EnhancementTabModel::StatusBox box;
    };
    const Case cases[] = {
        {CleanupMode::rules, A::unavailable,
         {"bolt", Brand::primary, "Regelbasiert, ohne Modell. Der Text steht sofort nach dem Loslassen – keine Wartezeit."}},
        {CleanupMode::local, A::unavailable,
         {"exclamationmark.circle", Brand::warning, "Kein lokaler Modell-Server gefunden – z. B. Ollama auf diesem Rechner starten. Es wird regelbasiert bereinigt."}},
        {CleanupMode::local, A::available,
         {"checkmark.seal.fill", Brand::success, "Lokales Modell Testmodell – auf diesem Rechner gerechnet."}},
        {CleanupMode::none, A::available,
         {"text.badge.minus", std::nullopt, "Keine Bereinigung – das Transkript wird unverändert eingefügt."}},
    };
    for (const Case &c : cases) {
        model.setAvailability(c.availability);
        EXPECT_EQ(EnhancementTabModel::statusBox(c.mode, model), c.box) << rawValue(c.mode).toStdString();
    }
    EXPECT_FALSE(EnhancementTabModel::styleEnabled(CleanupMode::none));
    EXPECT_TRUE(EnhancementTabModel::styleEnabled(CleanupMode::local));
    EXPECT_EQ(EnhancementTabModel::networkCaption(),
              QStringLiteral("Netzverbindungen gibt es genau drei, alle ohne Diktatinhalte: die Prüfung auf eine neue "
                             "Programmfassung (marrowgate.de, Reiter „Allgemein“), die Gesetzesaktualisierung "
                             "(www.gesetze-im-internet.de, Reiter „Gesetze“) und, nur auf Ihren Wunsch, der Download "
                             "eines Sprachmodells (huggingface.co, Reiter „Transkription“). Die ersten beiden lassen "
                             "sich abschalten."));
}

TEST(PrivacyTabModel, LearningNoticeWarnsOnlyWhileFieldsAreRead)
{
    const auto on = PrivacyTabModel::learningNotice(true);
    EXPECT_TRUE(on.isWarning);
    EXPECT_EQ(on.symbol, QStringLiteral("eye"));
    EXPECT_TRUE(on.text.startsWith(QStringLiteral("Eingeschaltet:")));
    EXPECT_EQ(PrivacyTabModel::learningNotice(false),
              (PrivacyTabModel::Notice{false, "eye.slash", "Ausgeschaltet: Es wird kein Feldinhalt gelesen."}));
    EXPECT_FALSE(PrivacyTabModel::historyDetailsEnabled(false));
}

TEST(StatisticsTabModel, FiguresAndTheSavedTimeEstimate)
{
    struct Case {
        qint64 dictations;
        qint64 words;
        double spoken;
        const char *average;
        const char *typed;
        const char *saved;
    };
    const Case cases[] = {
        {0, 0, 0, "0 Wörter je Diktat", "0 Sekunden", "0 Sekunden"},
        {3, 100, 0, "33 Wörter je Diktat", nullptr, nullptr},
        {2, 5, 0, "3 Wörter je Diktat", nullptr, nullptr},
        {10, 330, 90, nullptr, "10 Minuten", "8 Minuten"},
        // More spoken than typing would take: never a negative time.
        {1, 10, 600, nullptr, nullptr, "0 Sekunden"},
    };
    MemorySettingsDomain domain;
    FakeClock clock;
    UsageStatistics statistics(domain, clock);
    for (const Case &c : cases) {
        statistics.dictationCount = c.dictations;
        statistics.wordCount = c.words;
        statistics.spokenSeconds = c.spoken;
        const StatisticsTabModel figures = StatisticsTabModel::of(statistics);
        EXPECT_EQ(figures.dictations, QString::number(c.dictations));
        if (c.average) {
            EXPECT_EQ(figures.average, QString::fromUtf8(c.average)) << c.words;
        }
        if (c.typed) {
            EXPECT_EQ(figures.typed, QString::fromUtf8(c.typed)) << c.words;
        }
        if (c.saved) {
            EXPECT_EQ(figures.saved, QString::fromUtf8(c.saved)) << c.words;
        }
    }
    EXPECT_EQ(StatisticsTabModel::sinceText(std::nullopt), QStringLiteral("–"));
    EXPECT_EQ(StatisticsTabModel::sinceText(QDateTime(QDate(2026, 3, 2), QTime(12, 0))), QStringLiteral("2. März 2026"));
    EXPECT_EQ(StatisticsTabModel::savedTimeFooter(),
              QStringLiteral("Gerechnet gegen 33 Wörter je Minute – geübtes Zehnfingerschreiben. Die Zahl ist bewusst "
                             "zurückhaltend angesetzt und sagt nichts über Nachbearbeitung."));
}

TEST(PermissionsTabModel, ThreeRowsInOrderWithAButtonOnlyWhileMissing)
{
    using S = PermissionState;
    const auto rows = PermissionsTabModel::rows(S::granted, S::notDetermined, S::denied);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].title, QStringLiteral("Mikrofon"));
    EXPECT_EQ(rows[0].detail, QStringLiteral("Aufnahme Ihrer Stimme."));
    EXPECT_EQ(rows[1].title, QStringLiteral("Spracherkennung"));
    EXPECT_EQ(rows[2].title, QStringLiteral("Bedienungshilfen"));
    EXPECT_FALSE(rows[2].detail.contains(QStringLiteral("⌘")));
    EXPECT_EQ(rows[2].pane, PermissionsManager::SettingsPane::accessibility);
    // Never asked and refused look alike.
    EXPECT_FALSE(rows[0].showsOpenButton());
    EXPECT_TRUE(rows[1].showsOpenButton());
    EXPECT_TRUE(rows[2].showsOpenButton());
}

// Each need's row: the route while one serves (with its limit), else what is missing.
TEST(PermissionsTabModel, EachNeedOfTheDesktopShowsItsRouteOrWhatIsMissing)
{
    using Need = DesktopReport::Need;
    struct Case {
        const char *what;
        Need need;
        PermissionsTabModel::NeedRow row;
    };
    const Case cases[] = {
        {"served", Need{DesktopReport::paste, QStringLiteral("virtuelle Tastatur"), {}},
         {QStringLiteral("Einfügen"), QStringLiteral("virtuelle Tastatur"), true}},
        {"served in part", Need{DesktopReport::hotkey, QStringLiteral("GNOME-Tastenkürzel"), QStringLiteral("nur Umschalten")},
         {QStringLiteral("Hotkey"), QStringLiteral("GNOME-Tastenkürzel – nur Umschalten"), true}},
        {"missing", Need{DesktopReport::frontmost, {}, QStringLiteral("Für Wayland-Programme unbekannt")},
         {QStringLiteral("Vordergrund-Programm"), QStringLiteral("Für Wayland-Programme unbekannt"), false}},
        {"missing without a word why", Need{DesktopReport::overlay, {}, {}},
         {QStringLiteral("Einblendung"), QStringLiteral("Auf diesem Desktop nicht verfügbar."), false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const DesktopReport report{QStringLiteral("sway (Wayland)"), {c.need}};
        EXPECT_EQ(PermissionsTabModel::desktopHeading(report), QStringLiteral("Dieser Desktop: sway (Wayland)"));
        EXPECT_EQ(PermissionsTabModel::needRows(report), QList<PermissionsTabModel::NeedRow>{c.row});
    }
}

TEST(DesktopReport, TheDesktopIsNamedAsTheUserKnowsIt)
{
    struct Case {
        const char *currentDesktop;
        bool swaySocket;
        bool wayland;
        const char *name;
    };
    const Case cases[] = {
        {"KDE", false, true, "KDE Plasma (Wayland)"},
        {"ubuntu:GNOME", false, true, "GNOME (Wayland)"},
        {"GNOME", false, false, "GNOME (X11)"},
        {"sway", true, true, "sway (Wayland)"},
        // sway sets no XDG_CURRENT_DESKTOP of its own; its socket tells.
        {"", true, true, "sway (Wayland)"},
        {"XFCE", false, false, "XFCE (X11)"},
        {"", false, false, "X11"},
        {"", false, true, "unbekannter Wayland-Desktop"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.currentDesktop);
        EXPECT_EQ(DesktopReport::desktopName(QString::fromUtf8(c.currentDesktop), c.swaySocket, c.wayland),
                  QString::fromUtf8(c.name));
    }
}

TEST(PermissionsTabModel, TheSpeechRowSaysWhatToInstallWhereTheLanguageHasNoRecognizer)
{
    FakePermissions platform;
    FakeAccessibility accessibility;
    FakeWorkspace workspace;
    PermissionsManager manager(platform, accessibility, workspace);
    platform.advice = QStringLiteral("Spracherkennung nicht verfügbar: Für de-DE ist kein Erkenner installiert.");
    for (AuthorizationStatus speech : {AuthorizationStatus::denied, AuthorizationStatus::authorized}) {
        platform.speech = speech;
        const auto rows = PermissionsTabModel::rows(manager);
        EXPECT_EQ(rows[1].detail, speech == AuthorizationStatus::authorized ? QStringLiteral("Wandelt die Aufnahme in Text um.")
                                                                          : platform.advice);
    }
}
