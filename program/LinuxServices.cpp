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
#include "platform/linux/audio/AudioEngineQt.h"
#include "platform/linux/audio/AudioFilesSndfile.h"
#include "platform/linux/audio/InputDevicesQt.h"
#include "platform/linux/x11/KeyEventTapX11.h"
#include "platform/linux/model/LanguageModelHttp.h"
#include "platform/linux/freedesktop/NotificationsDBus.h"
#include "platform/linux/routes/DesktopRoutes.h"
#include "platform/linux/permissions/PermissionsLinux.h"
#include "platform/linux/freedesktop/SessionEventsDBus.h"
#include "platform/linux/download/ModelDownloaderQt.h"
#include "platform/linux/http/HttpClientLinux.h"
#include "platform/linux/whisper/SpeechAnalyzerWhisper.h"
#include "platform/linux/whisper/WhisperSpeechModels.h"
#include "platform/linux/pocketsphinx/SpeechRecognizerPocketSphinx.h"
#include "platform/linux/speech/SpeechRecognizersLinux.h"
#include "platform/linux/audio/RecordingPlayerQt.h"
#include "platform/linux/audio/SystemSoundsQt.h"
#include "platform/linux/workspace/WorkspaceLinux.h"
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

namespace {

// The backends' notes, from any of their threads, as lines of one log category.
NoteSink notesTo(QString category)
{
    return [category = std::move(category)](const QString &message) { DiagnosticsLog::note(category, message); };
}

} // namespace

// Declared in the order of their dependencies: each part is made after, and destroyed before,
// the parts it holds references to.
struct LinuxServices::Parts {
    Parts(std::function<QString()> locale, std::function<bool()> readsInputDevices)
        : dictationLocale(std::move(locale)),
          routes(DesktopRoutes::Session::fromEnvironment(), std::move(readsInputDevices),
                 {notesTo(LogCategory::desktop), notesTo(LogCategory::hotkey)})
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
    // The X11 key poster's test grab tells of a keyboard held by another program.
    PermissionsLinux platformPermissions{recognizer, {}, dictationLocale, &routes.keyPoster()};
    AccessibilityAtspi accessibility;
    std::unique_ptr<WorkspaceLinux> workspacePart = routes.makeWorkspace(accessibility);
    WorkspaceLinux &workspace = *workspacePart;
    PermissionsManager permissions{platformPermissions, accessibility, workspace};
    ContextDetector contextDetector{workspace, accessibility};

    TextInserter inserter{routes.pasteboard(), routes.keyPoster(), contextDetector, workspace, permissions, clock};

    NotificationsDBus notifications{Brand::productName};
    Notifier notifier{notifications};
    DictationRescue rescue{notifier, [this](const QString &text) { inserter.placeInPasteboard(text); }};

    std::unique_ptr<SessionEvents> sessionEvents = std::make_unique<SessionEventsDBus>();
    std::unique_ptr<SystemSounds> sounds = std::make_unique<SystemSoundsQt>();
    RecordingPlayerQt recordingPlayer;
    HttpClientLinux http;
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
        .hotkeyMonitor = p.routes.hotkeyTrigger() ? nullptr : &p.hotkeyMonitor,
        .hotkeyTrigger = p.routes.hotkeyTrigger(),
        .analyzerUnavailableReason = [&p](const QString &localeIdentifier) { return p.analyzer.knownUnavailableReason(localeIdentifier); },
        .desktopReport = [this] { return desktopReport(); },
        .pasteKeysRefusal = [&p] { return p.routes.pasteKeysRefusal(); },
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
    const HotkeyTriggersLinux *trigger = m_parts->routes.hotkeyTrigger();
    return trigger ? trigger->desktopReports() : HotkeyTrigger::Reports::pressAndRelease;
}

bool LinuxServices::desktopBindsNoHotkey() const
{
    const HotkeyTriggersLinux *trigger = m_parts->routes.hotkeyTrigger();
    return trigger && trigger->desktopBindsNothing();
}

DesktopReport LinuxServices::desktopReport() const
{
    return m_parts->routes.report(m_parts->accessibility);
}

DesktopReport::Need LinuxServices::trayNeed() const
{
    return m_parts->routes.tray();
}

bool LinuxServices::isDesktopSettled() const
{
    return m_parts->routes.isSettled();
}

HotkeyTrigger::Reports LinuxServices::hotkeyReports() const
{
    const HotkeyTriggersLinux *trigger = m_parts->routes.hotkeyTrigger();
    return trigger ? trigger->reports() : HotkeyTrigger::Reports::pressAndRelease;
}

Pasteboard &LinuxServices::pasteboard() { return m_parts->routes.pasteboard(); }
PanelSurfaces *LinuxServices::panelSurfaces() { return m_parts->routes.panelSurfaces(); }
KeyEventTap &LinuxServices::keyTap() { return m_parts->keyTap; }
ContextDetector &LinuxServices::contextDetector() { return m_parts->contextDetector; }
TextInserter &LinuxServices::inserter() { return m_parts->inserter; }
Notifier &LinuxServices::notifier() { return m_parts->notifier; }
DictationRescue &LinuxServices::rescue() { return m_parts->rescue; }
SessionEvents &LinuxServices::sessionEvents() { return *m_parts->sessionEvents; }
SystemSounds &LinuxServices::sounds() { return *m_parts->sounds; }
RecordingPlayer &LinuxServices::recordingPlayer() { return m_parts->recordingPlayer; }
HttpClient &LinuxServices::http() { return m_parts->http; }
LanguageModel &LinuxServices::languageModel() { return m_parts->languageModel; }
const SpeechModels &LinuxServices::speechModels() { return m_parts->speechModels; }
ModelDownloader &LinuxServices::modelDownloader() { return m_parts->modelDownloader; }
CorrectionWatcher &LinuxServices::correctionWatcher() { return m_parts->correctionWatcher; }
DictationHistory &LinuxServices::history() { return m_parts->history; }
