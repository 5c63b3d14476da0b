#pragma once

#include "platform/core/Error.h"
#include "platform/core/Published.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

// How a request to the language model is to be generated.
struct GenerationOptions {
    // No value: the backend's own default.
    std::optional<double> temperature;
    // No value: no limit on the length of the answer.
    std::optional<int> maximumResponseTokens;

    bool operator==(const GenerationOptions &) const = default;
};

// A failure the model reported for one request, with the backend's German description.
class LanguageModelError final : public QuillmarError {
public:
    explicit LanguageModelError(QString description) : m_description(std::move(description)) {}
    QString errorDescription() const override { return m_description; }

private:
    QString m_description;
};

// One conversation with the model, with fixed instructions and no tools.
class LanguageModelSession {
public:
    virtual ~LanguageModelSession() = default;

    // Asks the backend to load the model; returns without waiting for it. May be called from any
    // thread.
    virtual void prewarm() = 0;
    // The answer's text. Throws LanguageModelError when the model fails; a backend that cannot
    // answer in reasonable time ends the request with such an error (its own time-out).
    virtual QCoro::Task<QString> respond(QString prompt, GenerationOptions options) = 0;
};

// The language model on this machine.
class LanguageModel {
public:
    enum class Availability {
        available,
        // Something answers, but offers no model (or not the one asked for).
        modelNotReady,
        // The model is there and still being loaded.
        modelLoading,
        // Nothing that could answer.
        unavailable,
    };

    virtual ~LanguageModel() = default;

    // Answers at once, from what the backend last found out; may be called from any thread.
    virtual Availability availability() const = 0;
    bool isAvailable() const { return availability() == Availability::available; }
    // The model requests go to, or the one asked for when it is missing; empty when none is known.
    virtual QString modelName() const = 0;
    // Why a server that answers is not used (it is another user's); empty when none is refused.
    virtual QString refusal() const { return {}; }
    // True while a look started by refreshAvailability() has not ended.
    virtual bool isProbing() const { return false; }

    // Finds out again in the background; `probed` fires on the main thread once it knows.
    virtual void refreshAvailability() = 0;
    Event<> probed;

    virtual std::unique_ptr<LanguageModelSession> makeSession(const QString &instructions) = 0;
};
