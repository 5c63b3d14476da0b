#pragma once

#include "base/SettingEnums.h"
#include "platform/core/Lifetime.h"
#include "platform/core/Problem.h"
#include "platform/core/Published.h"
#include "shell/selftest/EngineBenchmark.h"
#include "shell/selftest/TestRecordings.h"

#include <QCoro/QCoroTask>

#include <QLocale>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Accessibility;
class AppSettings;
class AudioFiles;
class Clock;
class LegalCorpus;
class PermissionsManager;
class StreamingTranscriber;
class Workspace;

// Starts the three self-tests of the help menu over the program's services and opens the log
// when a run has ended. The settings are copied here, on the main thread, before a run starts.
// Main thread; everything passed in must outlive it.
class SelfTests {
public:
    struct Services {
        AppSettings &settings;
        const Accessibility &accessibility;
        const PermissionsManager &permissions;
        Workspace &workspace;
        const AudioFiles &audioFiles;
        Clock &clock;
        LegalCorpus &corpus;
        // A fresh recognizer of the engine; none when that engine is not available here.
        std::function<std::shared_ptr<StreamingTranscriber>(TranscriptionEngine)> makeTranscriber;
        // Why the analyzer cannot serve a locale ("de-DE"); none when it can. Without it, the
        // analyzer is compared whenever makeTranscriber gives one.
        std::function<Problem(const QString &localeIdentifier)> analyzerUnavailableReason = {};
    };

    // The engines of the comparison: the classic one first, Whisper only with a model that serves
    // the dictation language (otherwise the log says why it is left out).
    static std::vector<EngineBenchmark::Engine>
    comparedEngines(const std::function<std::shared_ptr<StreamingTranscriber>(TranscriptionEngine)> &make,
                    const std::function<Problem(const QString &)> &analyzerUnavailableReason,
                    const QLocale &locale);

    // recordings: the built-in ones unless a test gives others.
    explicit SelfTests(Services services, std::unique_ptr<TestRecordings> recordings = nullptr);
    ~SelfTests();
    SelfTests(const SelfTests &) = delete;
    SelfTests &operator=(const SelfTests &) = delete;

    ChangeSignal changed;
    // What the pipeline check does now ("Kettenprüfung läuft – Fall 1 von 5: Erkennung"); none while
    // it does not run.
    Published<std::optional<QString>> pipelineStep{std::nullopt, &changed};

    // Each returns once its run has ended and the log has been asked to open (or a notice says that
    // nothing opens it, and where it lies); callers may drop it.
    QCoro::Task<> runEngineComparison();
    QCoro::Task<> runFieldProbe();
    QCoro::Task<> runPipelineCheck();

private:
    void openLog(const QString &finished);

    Services m_services;
    std::unique_ptr<TestRecordings> m_recordings;
    Lifetime m_lifetime;
};
