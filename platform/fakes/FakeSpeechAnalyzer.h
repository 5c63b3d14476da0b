#pragma once

#include "platform/services/SpeechAnalyzer.h"
#include "platform/services/SpeechTranscriberResults.h"

#include <QStringList>

#include <chrono>
#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FakeSpeechAnalyzerService;

// Wakes the one coroutine waiting on it, synchronously, inside wake(): the test's call returns
// after the waiting side has run.
class FakeWakeUp {
public:
    // The awaiter refers to this object by pointer: QCoro copies what it is given to await.
    struct Awaiter {
        FakeWakeUp *wakeUp;
        bool await_ready() const { return false; }
        void await_suspend(std::coroutine_handle<> waiter) { wakeUp->m_waiters.push_back(waiter); }
        void await_resume() const {}
    };
    Awaiter next() { return Awaiter{this}; }

    void wake()
    {
        auto waiters = std::exchange(m_waiters, {});
        for (auto waiter : waiters)
            waiter.resume();
    }

private:
    std::vector<std::coroutine_handle<>> m_waiters;
};

// A module whose results the test delivers.
class FakeSpeechTranscriberModule final : public SpeechTranscriberModule {
public:
    FakeSpeechTranscriberModule(QString localeIdentifier, int reporting)
        : m_localeIdentifier(std::move(localeIdentifier)), m_reporting(reporting)
    {
    }

    QString localeIdentifier() const override { return m_localeIdentifier; }
    int reporting() const { return m_reporting; }
    QCoro::Task<std::optional<SpeechTranscriberResult>> nextResult() override { return m_results.next(); }
    void stopResults() override { m_results.stop(); }

    void deliver(const QString &text, bool isFinal) { m_results.deliver({text, isFinal}); }
    void endResults() { m_results.end(); }
    void failResults(const QString &description) { m_results.fail(description); }
    bool isStopped() const { return m_results.isStopped(); }
    bool hasEnded() const { return m_results.hasEnded(); }

private:
    QString m_localeIdentifier;
    int m_reporting = 0;
    SpeechTranscriberResults m_results;
};

// Scripted analysis service: the set-up can be held open, the context, start and finalization can
// fail, and a hook runs when the analyzer starts. Records a readable transcript.
class FakeSpeechAnalyzerService final : public SpeechAnalyzerService {
public:
    bool isAvailable() const override { return m_available; }
    std::shared_ptr<SpeechTranscriberModule> makeTranscriber(const QString &localeIdentifier, int reporting) override;
    QCoro::Task<std::optional<AudioFormat>> bestAvailableAudioFormat(std::shared_ptr<SpeechTranscriberModule> module) override;
    std::shared_ptr<SpeechAnalyzer> makeAnalyzer(std::shared_ptr<SpeechTranscriberModule> module) override;
    std::chrono::milliseconds finishBound(std::chrono::milliseconds undecodedAudio) const override;

    // The bound finishBound() answers; the interface's own until set.
    void setFinishBound(std::chrono::milliseconds bound) { m_finishBound = bound; }
    // The audio of every finishBound() question, in order.
    const std::vector<std::chrono::milliseconds> &undecodedAudioAsked() const { return m_undecodedAudioAsked; }

    void setAvailable(bool available) { m_available = available; }
    void setBestFormat(std::optional<AudioFormat> format) { m_bestFormat = format; }
    // While held, bestAvailableAudioFormat() waits: audio collects before the set-up is done.
    void holdSetup() { m_held = true; }
    void releaseSetup();
    void failSetContext(bool fail) { m_failSetContext = fail; }
    void failStart(bool fail) { m_failStart = fail; }
    void failFinalize(bool fail) { m_failFinalize = fail; }
    // Whether finalization ends the module's results (as a working analyzer does).
    void setFinalizeEndsResults(bool ends) { m_finalizeEndsResults = ends; }
    // Runs inside start(), before it returns.
    void onStart(std::function<void()> hook) { m_onStart = std::move(hook); }

    std::shared_ptr<FakeSpeechTranscriberModule> lastModule() const { return m_lastModule; }
    std::shared_ptr<AnalyzerInputStream> lastInput() const { return m_lastInput; }

    // "makeTranscriber(de-DE, volatile+fast)", "bestAvailableAudioFormat", "makeAnalyzer",
    // "setContext(general: 2)", "setContext()", "start", "finalizeAndFinishThroughEndOfInput",
    // "cancelAndFinishNow"; a failing step ends in " -> failed".
    const QStringList &transcript() const { return m_transcript; }

private:
    friend class FakeAnalyzer;
    FakeWakeUp m_setupReleased;
    bool m_available = true;
    std::optional<AudioFormat> m_bestFormat = AudioFormat{16000, 1};
    bool m_held = false;
    bool m_failSetContext = false;
    bool m_failStart = false;
    bool m_failFinalize = false;
    bool m_finalizeEndsResults = true;
    std::function<void()> m_onStart;
    std::optional<std::chrono::milliseconds> m_finishBound;
    mutable std::vector<std::chrono::milliseconds> m_undecodedAudioAsked;
    std::shared_ptr<FakeSpeechTranscriberModule> m_lastModule;
    std::shared_ptr<AnalyzerInputStream> m_lastInput;
    QStringList m_transcript;
};
