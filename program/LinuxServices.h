#pragma once

#include "app/DictationController.h"
#include "platform/core/Problem.h"
#include "platform/services/DesktopReport.h"
#include "platform/services/HotkeyTrigger.h"

#include <QLocale>

#include <functional>
#include <memory>
#include <optional>

class Accessibility;
class AudioFiles;
class Clock;
class ContextDetector;
class CorrectionWatcher;
class DictationHistory;
class DictationRescue;
class HttpClient;
class InputDevices;
class KeyEventTap;
class LanguageModel;
class ModelDownloader;
class PanelSurfaces;
class SpeechModels;
class Notifier;
class Pasteboard;
class PermissionsManager;
class RecordingPlayer;
class SessionEvents;
class SystemSounds;
class TextInserter;
class Workspace;

// Owns every real Linux backend and the components made over them, and hands the dictation
// controller its services. Main thread only; must outlive the controller it serves. Needs no
// widgets, so the tests and the program build it the same way.
class LinuxServices {
public:
    // dictationLocale: the dictation language now, so the speech step is granted only where it can
    // be dictated; without it any installed language counts.
    // hotkeyReadsInputDevices: the user allowed holding the hotkey through the keyboard devices,
    // for a desktop whose own route only toggles.
    explicit LinuxServices(std::function<QLocale()> dictationLocale = {},
                           std::function<bool()> hotkeyReadsInputDevices = {});
    ~LinuxServices();
    LinuxServices(const LinuxServices &) = delete;
    LinuxServices &operator=(const LinuxServices &) = delete;

    // The controller's services over the backends owned here.
    DictationServices dictationServices();

    InputDevices &inputDevices();
    PermissionsManager &permissions();
    Accessibility &accessibility();
    Workspace &workspace();
    AudioFiles &audioFiles();
    Clock &clock();
    // What the desktop's own route reports of the hotkey (press only: it toggles).
    HotkeyTrigger::Reports desktopHotkeyReports() const;
    // What the route bound now reports: press and release also where the keyboard devices hold
    // the key on a desktop that toggles.
    HotkeyTrigger::Reports hotkeyReports() const;
    // What this desktop serves of each need and what is missing, the hotkey as it is bound now.
    DesktopReport desktopReport() const;
    // The tray's row of the report alone, as it is now.
    DesktopReport::Need trayNeed() const;
    // Whether the routes awaited at start (the paste keys, the frontmost program) are chosen.
    bool isDesktopSettled() const;
    Pasteboard &pasteboard();
    // The desktop's own floating surfaces for the overlay and the cards; null where they are
    // windows (X11, GNOME).
    PanelSurfaces *panelSurfaces();
    KeyEventTap &keyTap();
    ContextDetector &contextDetector();
    TextInserter &inserter();
    Notifier &notifier();
    DictationRescue &rescue();
    SessionEvents &sessionEvents();
    SystemSounds &sounds();
    // The history's playback of kept recordings.
    RecordingPlayer &recordingPlayer();
    // The one HTTP client (the law portal).
    HttpClient &http();
    LanguageModel &languageModel();
    // The whisper models installed, and the download that adds one.
    const SpeechModels &speechModels();
    ModelDownloader &modelDownloader();
    CorrectionWatcher &correctionWatcher();
    DictationHistory &history();

    // A new transcriber for the engine; none when that engine is not available here (the analyzer
    // needs at least one whisper model; whether it serves the dictation's language the controller
    // asks first).
    std::shared_ptr<StreamingTranscriber> makeTranscriber(TranscriptionEngine engine);
    // Why the analyzer cannot serve a locale ("de-DE"); none when it can.
    Problem analyzerUnavailableReason(const QString &localeIdentifier) const;
    // Loads the whisper model of the locale in the background, so the first dictation does not wait.
    void preloadAnalyzer(const QLocale &locale);

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};
