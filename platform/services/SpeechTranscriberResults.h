#pragma once

#include "platform/services/SpeechAnalyzer.h"

#include <coroutine>
#include <deque>
#include <optional>
#include <vector>

// The results of a transcription module as its reader takes them: delivered in order, then ended
// or failed. Main thread only; a delivery wakes the waiting reader inside the call.
class SpeechTranscriberResults {
public:
    // What SpeechTranscriberModule::nextResult() gives.
    QCoro::Task<std::optional<SpeechTranscriberResult>> next();
    // SpeechTranscriberModule::stopResults(): a waiting and every later next() gives none.
    void stop();

    void deliver(SpeechTranscriberResult result);
    void end();
    // next() throws SpeechAnalyzerFailure with the description once the delivered results are taken.
    void fail(QString description);

    bool isStopped() const { return m_stopped; }
    bool hasEnded() const { return m_ended; }

    // Awaits the end (or failure) of the results.
    struct Awaiter {
        SpeechTranscriberResults *results;
        std::vector<std::coroutine_handle<>> *waiters;
        bool await_ready() const { return results->m_ended; }
        void await_suspend(std::coroutine_handle<> waiter) { waiters->push_back(waiter); }
        void await_resume() const {}
    };
    Awaiter untilEnded() { return Awaiter{this, &m_endWaiters}; }

private:
    struct Changed {
        SpeechTranscriberResults *results;
        bool await_ready() const { return false; }
        void await_suspend(std::coroutine_handle<> waiter) { results->m_readers.push_back(waiter); }
        void await_resume() const {}
    };
    static void wake(std::vector<std::coroutine_handle<>> &waiters);

    std::deque<SpeechTranscriberResult> m_results;
    std::vector<std::coroutine_handle<>> m_readers;
    std::vector<std::coroutine_handle<>> m_endWaiters;
    bool m_ended = false;
    bool m_stopped = false;
    std::optional<QString> m_failure;
};
