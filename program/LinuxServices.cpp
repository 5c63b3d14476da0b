#include "program/LinuxServices.h"

#include "app/DictationHistory.h"
#include "app/DictationRescue.h"
#include "app/Notifier.h"
#include "base/Brand.h"
#include "base/DiagnosticsLog.h"
#include "base/LogCategory.h"
#include "base/SettingEnums.h"
#include "legal/LegalCorpus.h"
#include "platform/core/Clock.h"
#include "platform/linux/atspi/AccessibilityAtspi.h"
#include "platform/linux/atspi/ActiveWindowsAtspi.h"
#include "platform/linux/audio/AudioEngineQt.h"
#include "platform/linux/audio/AudioFilesSndfile.h"
#include "platform/linux/audio/InputDevicesQt.h"
#include "platform/linux/x11/ActiveWindowX11.h"
#include "platform/linux/x11/KeyEventTapX11.h"
#include "platform/linux/x11/KeyPosterX11.h"
#include "platform/linux/model/LanguageModelHttp.h"
#include "platform/linux/freedesktop/NotificationsDBus.h"
#include "platform/linux/x11/PasteboardX11.h"
#include "platform/linux/PermissionsLinux.h"
#include "platform/linux/freedesktop/SessionEventsDBus.h"
#include "platform/linux/download/ModelDownloaderQt.h"
#include "platform/linux/whisper/SpeechAnalyzerWhisper.h"
#include "platform/linux/whisper/WhisperSpeechModels.h"
#include "platform/linux/pocketsphinx/SpeechRecognizerPocketSphinx.h"
#include "platform/linux/SpeechRecognizersLinux.h"
#include "platform/linux/audio/SystemSoundsQt.h"
#include "platform/linux/HotkeyTriggersLinux.h"
#include "platform/linux/WorkspaceLinux.h"
#include "platform/linux/kwin/ActiveWindowsKWin.h"
#include "platform/linux/gnome/HotkeyTriggerGnome.h"
#include "platform/linux/portal/HotkeyTriggerPortal.h"
#include "platform/linux/gnome/KeyPosterMutter.h"
#include "platform/linux/portal/KeyPosterRemoteDesktopPortal.h"
#include "platform/linux/evdev/HotkeyTriggerEvdev.h"
#include "platform/linux/sway/ActiveWindowsSway.h"
#include "platform/linux/sway/HotkeyTriggerSway.h"
#include "platform/linux/wayland/KeyPosterVirtualKeyboard.h"
#include "platform/linux/wayland/PanelSurfacesLayerShell.h"
#include "platform/linux/wayland/PasteboardDataControl.h"
#include "platform/linux/wayland/WaylandDisplay.h"
#include "platform/services/DesktopReport.h"
#include "platform/services/AudioEngine.h"
#include "platform/services/SessionEvents.h"
#include "platform/services/SystemSounds.h"
#include "speech/ClassicTranscriber.h"
#include "speech/SpeechAnalyzerTranscriber.h"
#include "system/CorrectionWatcher.h"
#include "system/HotkeyManager.h"
#include "system/PermissionsManager.h"
#include "system/TextInserter.h"
#include "system/X11KeyMap.h"
#include "text/ContextDetector.h"

// Declared in the order of their dependencies: each part is made after, and destroyed before,
// the parts it holds references to.
namespace {

// The backends' notes, from any of their threads, as lines of one log category.
NoteSink notesTo(QString category)
{
    return [category = std::move(category)](const QString &message) { DiagnosticsLog::note(category, message); };
}

const QString desktopCategory = LogCategory::desktop;

// A desktop with no route for the paste keys: the text stays on the clipboard and goes to the
// rescue, as after a paste that did not arrive.
class NoKeyPoster final : public KeyPoster {
public:
    explicit NoKeyPoster(QString reason) : m_reason(std::move(reason)) {}
    bool isAvailable() const override { return false; }
    Problem postPaste(PasteKeys) override { return Problem::because(m_reason); }
    bool keyboardHeldElsewhere() override { return false; }

private:
    QString m_reason;
};

bool onWayland()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Each need's route, tried in order by what this desktop serves; the choice and why go to the
// log once. Without a Wayland compositor every need takes its X11 route.
struct DesktopRoutes {
    explicit DesktopRoutes(std::function<bool()> readsInputDevices)
    {
        if (!onWayland()) {
            DiagnosticsLog::note(desktopCategory, QStringLiteral("X11-Sitzung: Hotkey, Einfügen und Zwischenablage über X11"));
            pasteboard = std::make_unique<PasteboardX11>();
            keyPoster = std::make_unique<KeyPosterX11>();
            clipboardNeed.route = QStringLiteral("X11");
            pasteNeed.route = QStringLiteral("XTest (X11)");
            overlayNeed.route = QStringLiteral("X11-Fenster");
            return;
        }
        wayland = std::make_unique<WaylandDisplay>();
        const Problem connection = wayland->open();
        if (connection)
            DiagnosticsLog::note(desktopCategory, QStringLiteral("Wayland-Verbindung: ") + connection.reason());
        choosePasteboard(connection);
        chooseKeyPoster(connection);
        choosePanelSurfaces(connection);
        hotkeyTrigger = std::make_unique<HotkeyTriggersLinux>(hotkeyRoutes(std::move(readsInputDevices)),
                                                              notesTo(desktopCategory));
    }

    void choosePasteboard(const Problem &connection)
    {
        if (!connection) {
            auto dataControl = std::make_unique<PasteboardDataControl>(*wayland);
            const Problem problem = dataControl->open();
            if (!problem) {
                DiagnosticsLog::note(desktopCategory, QStringLiteral("Zwischenablage: wlr-data-control"));
                pasteboard = std::move(dataControl);
                clipboardNeed.route = QStringLiteral("wlr-data-control");
                return;
            }
            DiagnosticsLog::note(desktopCategory, QStringLiteral("Zwischenablage: X11 über Xwayland (wlr-data-control: ")
                                                      + problem.reason() + QLatin1Char(')'));
        } else {
            DiagnosticsLog::note(desktopCategory, QStringLiteral("Zwischenablage: X11 über Xwayland"));
        }
        pasteboard = std::make_unique<PasteboardX11>();
        if (pasteboard->isAvailable()) {
            clipboardNeed.route = QStringLiteral("X11 über Xwayland");
            return;
        }
        DiagnosticsLog::note(desktopCategory, QStringLiteral("Zwischenablage über X11 nicht nutzbar: Qt läuft nicht über "
                                                             "Xwayland (QT_QPA_PLATFORM=%1)")
                                                  .arg(qEnvironmentVariable("QT_QPA_PLATFORM")));
        clipboardNeed.missing = QStringLiteral("Weder wlr-data-control noch X11 über Xwayland; das Programm mit "
                                               "QT_QPA_PLATFORM=xcb starten");
    }

    // The overlay and the cards: layer-shell surfaces where the compositor has them (sway, KWin);
    // else windows through Xwayland, which GNOME leaves unmanaged at the bottom centre.
    void choosePanelSurfaces(const Problem &connection)
    {
        if (!connection) {
            auto layerShell = std::make_unique<PanelSurfacesLayerShell>(*wayland);
            const Problem problem = layerShell->open();
            if (!problem) {
                DiagnosticsLog::note(desktopCategory, QStringLiteral("Einblendung: wlr-layer-shell"));
                panelSurfaces = std::move(layerShell);
                overlayNeed.route = QStringLiteral("wlr-layer-shell");
                return;
            }
            DiagnosticsLog::note(desktopCategory, QStringLiteral("Einblendung: X11-Fenster über Xwayland (kein layer-shell: ")
                                                      + problem.reason() + QLatin1Char(')'));
        } else {
            DiagnosticsLog::note(desktopCategory, QStringLiteral("Einblendung: X11-Fenster über Xwayland"));
        }
        overlayNeed.route = QStringLiteral("X11-Fenster über Xwayland");
    }

    void chooseKeyPoster(const Problem &connection)
    {
        QStringList refused;
        if (!connection) {
            auto virtualKeyboard = std::make_unique<KeyPosterVirtualKeyboard>(*wayland);
            if (const Problem problem = virtualKeyboard->open()) {
                refused << QStringLiteral("virtuelle Tastatur: ") + problem.reason();
            } else {
                DiagnosticsLog::note(desktopCategory, QStringLiteral("Einfügen: virtuelle Tastatur"));
                keyPoster = std::move(virtualKeyboard);
                pasteNeed.route = QStringLiteral("virtuelle Tastatur");
                return;
            }
        }
        // Mutter's own interface before the portal: on GNOME the portal would ask the user in a
        // dialog at every start, and elsewhere Mutter's name is simply not on the bus.
        auto mutter = std::make_unique<KeyPosterMutter>(QDBusConnection::sessionBus(), notesTo(desktopCategory));
        if (const Problem problem = mutter->open()) {
            refused << QStringLiteral("Mutter: ") + problem.reason();
        } else {
            DiagnosticsLog::note(desktopCategory, QStringLiteral("Einfügen: Mutter-Fernsteuerung"));
            keyPoster = std::move(mutter);
            pasteNeed.route = QStringLiteral("Mutter-Fernsteuerung");
            return;
        }
        auto portal = std::make_unique<KeyPosterRemoteDesktopPortal>(QDBusConnection::sessionBus(),
                                                                     notesTo(desktopCategory));
        if (const Problem problem = portal->open()) {
            refused << QStringLiteral("RemoteDesktop-Portal: ") + problem.reason();
        } else {
            DiagnosticsLog::note(desktopCategory, QStringLiteral("Einfügen: RemoteDesktop-Portal"));
            keyPoster = std::move(portal);
            pasteNeed.route = QStringLiteral("RemoteDesktop-Portal");
            return;
        }
        const QString reason = QStringLiteral("Dieser Desktop nimmt keine Tasten zum Einfügen an (")
                               + refused.join(QStringLiteral("; ")) + QLatin1Char(')');
        DiagnosticsLog::note(desktopCategory, QStringLiteral("Einfügen: keines – ") + reason);
        keyPoster = std::make_unique<NoKeyPoster>(reason);
        pasteNeed.missing = QStringLiteral("Der Desktop nimmt keine Tasten an; der Text liegt in der Zwischenablage "
                                           "zum Einfügen mit Strg+V");
    }

    DesktopReport report(const Accessibility &accessibility) const
    {
        const bool wayland = onWayland();
        DesktopReport made{DesktopReport::desktopName(qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
                                                      !HotkeyTriggerSway::socketPathFromEnvironment().isEmpty(), wayland),
                           {hotkeyNeed(), pasteNeed, clipboardNeed, frontmostNeed, overlayNeed}};
        made.needs.push_back(fieldReadingNeed(accessibility));
        return made;
    }

    DesktopReport::Need hotkeyNeed() const
    {
        DesktopReport::Need need{DesktopReport::hotkey, {}, {}};
        if (!hotkeyTrigger) {
            need.route = QStringLiteral("XInput2 (X11)");
            return need;
        }
        need.route = hotkeyTrigger->routeName();
        if (need.route.isEmpty())
            need.missing = hotkeyTrigger->unboundReason().isEmpty() ? QStringLiteral("noch nicht eingerichtet")
                                                                     : hotkeyTrigger->unboundReason();
        else if (hotkeyTrigger->reports() == HotkeyTrigger::Reports::pressOnly)
            need.missing = QStringLiteral("nur Umschalten; Halten über die Tastatur-Geräte (Einstellungen → Allgemein)");
        return need;
    }

    static DesktopReport::Need fieldReadingNeed(const Accessibility &accessibility)
    {
        if (!accessibility.isAvailable())
            return {DesktopReport::fieldReading, {}, QStringLiteral("Kein Barrierefreiheits-Bus (AT-SPI) in dieser Sitzung")};
        if (!accessibility.isProcessTrusted())
            return {DesktopReport::fieldReading, {},
                    QStringLiteral("Barrierefreiheit ist aus: unter Berechtigungen → Bedienungshilfen einschalten")};
        return {DesktopReport::fieldReading, QStringLiteral("AT-SPI"), {}};
    }

    // Which window is in front: the compositor's own word where it gives one, else the accessibility
    // bus (GNOME tells no client). Our own windows stay X11 ones through Xwayland.
    std::unique_ptr<WorkspaceLinux> makeWorkspace(const AccessibilityAtspi &accessibility)
    {
        if (!onWayland()) {
            frontmostNeed.route = QStringLiteral("_NET_ACTIVE_WINDOW (X11)");
            return std::make_unique<WorkspaceLinux>(std::make_unique<ActiveWindowX11>());
        }
        return std::make_unique<WorkspaceLinux>(chooseActiveWindows(accessibility), std::make_unique<ActiveWindowX11>());
    }

    std::unique_ptr<ActiveWindows> chooseActiveWindows(const AccessibilityAtspi &accessibility)
    {
        QStringList refused;
        const QString swaySocket = HotkeyTriggerSway::socketPathFromEnvironment();
        if (swaySocket.isEmpty()) {
            refused << QStringLiteral("sway-IPC: kein sway");
        } else {
            auto sway = std::make_unique<ActiveWindowsSway>(swaySocket);
            if (sway->isAvailable()) {
                DiagnosticsLog::note(desktopCategory, QStringLiteral("Vordergrund-Programm: sway-IPC"));
                frontmostNeed.route = QStringLiteral("sway-IPC");
                return sway;
            }
            refused << QStringLiteral("sway-IPC: nicht erreichbar");
        }
        auto kwin = std::make_unique<ActiveWindowsKWin>(QDBusConnection::sessionBus());
        if (const Problem problem = kwin->open()) {
            refused << QStringLiteral("KWin-Skript: ") + problem.reason();
        } else {
            DiagnosticsLog::note(desktopCategory, QStringLiteral("Vordergrund-Programm: KWin-Skript"));
            frontmostNeed.route = QStringLiteral("KWin-Skript");
            return kwin;
        }
        DiagnosticsLog::note(desktopCategory, QStringLiteral("Vordergrund-Programm: Barrierefreiheit (AT-SPI; ")
                                                  + refused.join(QStringLiteral("; ")) + QLatin1Char(')'));
        // GNOME tells no client which window is active; the accessibility bus knows it for some programs only.
        frontmostNeed.route = QStringLiteral("Barrierefreiheit (AT-SPI)");
        frontmostNeed.missing = QStringLiteral("nur für Programme, die ihr aktives Fenster melden; "
                                               "„An Cursorposition einfügen“ holt das Programm nicht nach vorn");
        return std::make_unique<ActiveWindowsAtspi>(accessibility);
    }

    static std::vector<HotkeyTriggersLinux::Route> hotkeyRoutes(std::function<bool()> readsInputDevices)
    {
        const auto always = [] { return Problem::none(); };
        return {
            {QStringLiteral("sway-IPC"),
             [] {
                 return HotkeyTriggerSway::socketPathFromEnvironment().isEmpty()
                            ? Problem::because(QStringLiteral("kein sway"))
                            : Problem::none();
             },
             [] { return std::make_unique<HotkeyTriggerSway>(HotkeyTriggerSway::socketPathFromEnvironment()); }},
            {QStringLiteral("GlobalShortcuts-Portal"), always,
             [] { return std::make_unique<HotkeyTriggerPortal>(QDBusConnection::sessionBus()); }},
            // Holding through the keyboard devices is the user's explicit choice, for a desktop
            // whose own route only toggles.
            {QStringLiteral("Tastatur-Geräte"),
             [readsInputDevices] {
                 return readsInputDevices && readsInputDevices()
                            ? Problem::none()
                            : Problem::because(QStringLiteral("nicht erlaubt"));
             },
             [] { return std::make_unique<HotkeyTriggerEvdev>(notesTo(LogCategory::hotkey)); },
             HotkeyTrigger::Reports::pressAndRelease, true},
            {QStringLiteral("GNOME-Tastenkürzel"), always,
             [] {
                 return std::make_unique<HotkeyTriggerGnome>(QDBusConnection::sessionBus(),
                                                             QCoreApplication::applicationFilePath());
             },
             HotkeyTrigger::Reports::pressOnly},
        };
    }

    // The Wayland connection is declared first, so it ends last: what was bound through it must end before it.
    std::unique_ptr<WaylandDisplay> wayland;
    std::unique_ptr<Pasteboard> pasteboard;
    std::unique_ptr<KeyPoster> keyPoster;
    std::unique_ptr<HotkeyTriggersLinux> hotkeyTrigger;
    DesktopReport::Need clipboardNeed{DesktopReport::clipboard, {}, {}};
    DesktopReport::Need pasteNeed{DesktopReport::paste, {}, {}};
    DesktopReport::Need frontmostNeed{DesktopReport::frontmost, {}, {}};
    // The overlay is an X11 window unless the layer shell takes it.
    DesktopReport::Need overlayNeed{DesktopReport::overlay, {}, {}};
    // None on X11 and where the compositor has no layer shell: the panels are windows there.
    std::unique_ptr<PanelSurfaces> panelSurfaces;
};

} // namespace

struct LinuxServices::Parts {
    Parts(std::function<QString()> locale, std::function<bool()> readsInputDevices)
        : dictationLocale(std::move(locale)), routes(std::move(readsInputDevices))
    {
    }

    std::function<QString()> dictationLocale;
    DesktopRoutes routes;
    Clock &clock = Clock::system();
    InputDevicesQt inputDevices;
    AudioFilesSndfile audioFiles;
    KeyEventTapX11 keyTap{X11KeyMap::entries()};
    KeyEventTapX11 hotkeyMonitor{X11KeyMap::entries()};

    SpeechRecognizerPocketSphinx pocketSphinx{notesTo(LogCategory::speech)};
    SpeechAnalyzerWhisper analyzer{SpeechAnalyzerWhisper::Settings{}, notesTo(LogCategory::speech)};
    // Both engines answer whether a language can be dictated, and how to make it so.
    SpeechRecognizersLinux recognizer{pocketSphinx, analyzer};
    WhisperSpeechModels speechModels{analyzer.catalog()};
    ModelDownloaderQt modelDownloader{ModelDownloaderQt::Settings{.note = notesTo(LogCategory::speech)}};
    PermissionsLinux platformPermissions{recognizer, {}, dictationLocale};
    AccessibilityAtspi accessibility;
    std::unique_ptr<WorkspaceLinux> workspacePart = routes.makeWorkspace(accessibility);
    WorkspaceLinux &workspace = *workspacePart;
    PermissionsManager permissions{platformPermissions, accessibility, workspace};
    ContextDetector contextDetector{workspace, accessibility};

    TextInserter inserter{*routes.pasteboard, *routes.keyPoster, contextDetector, workspace, permissions, clock};

    NotificationsDBus notifications{Brand::productName};
    Notifier notifier{notifications};
    DictationRescue rescue{notifier, [this](const QString &text) { inserter.placeInPasteboard(text); }};

    std::unique_ptr<SessionEvents> sessionEvents = std::make_unique<SessionEventsDBus>();
    std::unique_ptr<SystemSounds> sounds = std::make_unique<SystemSoundsQt>();
    // Asked only on loopback; what it finds goes to the log.
    LanguageModelHttp languageModel{LanguageModelHttp::configFromEnvironment(notesTo(LogCategory::cleanup))};

    CorrectionWatcher correctionWatcher{accessibility, permissions, clock};
    DictationHistory history{&notifier};
};

LinuxServices::LinuxServices(std::function<QLocale()> dictationLocale, std::function<bool()> hotkeyReadsInputDevices)
    : m_parts(std::make_unique<Parts>(dictationLocale ? std::function<QString()>([dictationLocale] {
                                          return recognizerLocaleIdentifier(dictationLocale());
                                      })
                                                      : std::function<QString()>(),
                                      std::move(hotkeyReadsInputDevices)))
{
}

LinuxServices::~LinuxServices() = default;

std::shared_ptr<StreamingTranscriber> LinuxServices::makeTranscriber(TranscriptionEngine engine)
{
    switch (engine) {
    case TranscriptionEngine::pocketSphinx:
        return ClassicTranscriber::create(m_parts->recognizer);
    case TranscriptionEngine::speechAnalyzer:
        if (!m_parts->analyzer.isAvailable())
            return nullptr;
        return SpeechAnalyzerTranscriber::create(m_parts->analyzer);
    }
    return nullptr;
}

Problem LinuxServices::analyzerUnavailableReason(const QString &localeIdentifier) const
{
    return m_parts->analyzer.unavailableReason(localeIdentifier);
}

void LinuxServices::preloadAnalyzer(const QLocale &locale)
{
    m_parts->analyzer.preload(recognizerLocaleIdentifier(locale));
}

DictationServices LinuxServices::dictationServices()
{
    Parts &p = *m_parts;
    return DictationServices{
        .inputDevices = p.inputDevices,
        .makeAudioEngine = []() -> std::unique_ptr<AudioEngine> { return std::make_unique<AudioEngineQt>(); },
        .audioFiles = p.audioFiles,
        .keyTap = p.keyTap,
        .permissions = p.permissions,
        .insertText = [&p](QString text) { return p.inserter.insert(std::move(text)); },
        .rescue = p.rescue,
        .notifier = p.notifier,
        .sessionEvents = *p.sessionEvents,
        .sounds = *p.sounds,
        .corpus = LegalCorpus::shared(),
        .languageModel = p.languageModel,
        .clock = p.clock,
        .captureContext = [&p] { return p.contextDetector.capture(); },
        .makeTranscriber = [this](TranscriptionEngine engine) { return makeTranscriber(engine); },
        .correctionWatcher = p.correctionWatcher,
        .history = p.history,
        // On Wayland the desktop binds the hotkey; the X11 cross-check would see nothing there.
        .hotkeyMonitor = p.routes.hotkeyTrigger ? nullptr : &p.hotkeyMonitor,
        .hotkeyTrigger = p.routes.hotkeyTrigger.get(),
        .analyzerUnavailableReason = [&p](const QString &localeIdentifier) { return p.analyzer.unavailableReason(localeIdentifier); },
        .desktopReport = [this] { return desktopReport(); },
    };
}

InputDevices &LinuxServices::inputDevices() { return m_parts->inputDevices; }
PermissionsManager &LinuxServices::permissions() { return m_parts->permissions; }
Accessibility &LinuxServices::accessibility() { return m_parts->accessibility; }
Workspace &LinuxServices::workspace() { return m_parts->workspace; }
AudioFiles &LinuxServices::audioFiles() { return m_parts->audioFiles; }
Clock &LinuxServices::clock() { return m_parts->clock; }
HotkeyTrigger::Reports LinuxServices::desktopHotkeyReports() const
{
    return m_parts->routes.hotkeyTrigger ? m_parts->routes.hotkeyTrigger->desktopReports()
                                         : HotkeyTrigger::Reports::pressAndRelease;
}

DesktopReport LinuxServices::desktopReport() const
{
    return m_parts->routes.report(m_parts->accessibility);
}

HotkeyTrigger::Reports LinuxServices::hotkeyReports() const
{
    return m_parts->routes.hotkeyTrigger ? m_parts->routes.hotkeyTrigger->reports() : HotkeyTrigger::Reports::pressAndRelease;
}

Pasteboard &LinuxServices::pasteboard() { return *m_parts->routes.pasteboard; }
PanelSurfaces *LinuxServices::panelSurfaces() { return m_parts->routes.panelSurfaces.get(); }
KeyEventTap &LinuxServices::keyTap() { return m_parts->keyTap; }
ContextDetector &LinuxServices::contextDetector() { return m_parts->contextDetector; }
TextInserter &LinuxServices::inserter() { return m_parts->inserter; }
Notifier &LinuxServices::notifier() { return m_parts->notifier; }
DictationRescue &LinuxServices::rescue() { return m_parts->rescue; }
SessionEvents &LinuxServices::sessionEvents() { return *m_parts->sessionEvents; }
SystemSounds &LinuxServices::sounds() { return *m_parts->sounds; }
LanguageModel &LinuxServices::languageModel() { return m_parts->languageModel; }
const SpeechModels &LinuxServices::speechModels() { return m_parts->speechModels; }
ModelDownloader &LinuxServices::modelDownloader() { return m_parts->modelDownloader; }
CorrectionWatcher &LinuxServices::correctionWatcher() { return m_parts->correctionWatcher; }
DictationHistory &LinuxServices::history() { return m_parts->history; }
