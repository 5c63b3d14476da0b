#pragma once

#include "speech/TranscriptionError.h"

#include <QString>

#include <coroutine>
#include <memory>
#include <mutex>
#include <optional>

// The pending completion of a waiting finish(): fulfilled at most once, from any thread, with a
// text or an error. The waiting coroutine resumes in a later turn of the main event loop, never
// inside fulfil(), so whoever fulfils it is not re-entered by the awaiting caller.
class TranscriptContinuation : public std::enable_shared_from_this<TranscriptContinuation> {
public:
    struct Outcome {
        QString text;
        std::optional<TranscriptionError> error;
    };

    // The first call wins; later ones are ignored.
    void fulfil(Outcome outcome);
    bool isFulfilled() const;

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<TranscriptContinuation> continuation) : m_continuation(std::move(continuation)) {}
        bool await_ready() const { return m_continuation->isFulfilled(); }
        bool await_suspend(std::coroutine_handle<> waiter);
        Outcome await_resume() const;

    private:
        std::shared_ptr<TranscriptContinuation> m_continuation;
    };

    Awaiter operator co_await() { return Awaiter(shared_from_this()); }

private:
    mutable std::mutex m_mutex;
    std::optional<Outcome> m_outcome;
    std::coroutine_handle<> m_waiter;
};
