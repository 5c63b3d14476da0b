#pragma once

#include "platform/core/Error.h"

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

    // Asks the backend to load the model; returns without waiting for it.
    virtual void prewarm() = 0;
    // The answer's text. Throws LanguageModelError when the model fails; a backend that cannot
    // answer in reasonable time ends the request with such an error (its own time-out).
    virtual QCoro::Task<QString> respond(QString prompt, GenerationOptions options) = 0;
};

// The system's on-device language model.
class LanguageModel {
public:
    enum class Availability {
        available,
        // The system has no model framework at all.
        unsupportedSystem,
        deviceNotEligible,
        intelligenceNotEnabled,
        modelNotReady,
        // Unavailable for a reason the backend does not name.
        unavailable,
    };

    virtual ~LanguageModel() = default;

    virtual Availability availability() const = 0;
    bool isAvailable() const { return availability() == Availability::available; }

    virtual std::unique_ptr<LanguageModelSession> makeSession(const QString &instructions) = 0;
};
