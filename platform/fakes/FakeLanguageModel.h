#pragma once

#include "platform/core/Lifetime.h"
#include "platform/services/LanguageModel.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// Test double: answers are scripted in advance and given in order, each in a later turn of the
// event loop; every call is written to a readable transcript.
class FakeLanguageModel final : public LanguageModel {
public:
    FakeLanguageModel();
    ~FakeLanguageModel() override;

    Availability availability() const override;
    QString modelName() const override;
    QString refusal() const override;
    // Counts the call and fires `probed` in a later turn, as a backend that asked would.
    void refreshAvailability() override;
    std::unique_ptr<LanguageModelSession> makeSession(const QString &instructions) override;

    void setAvailability(Availability availability);
    // "Testmodell" unless set.
    void setModelName(const QString &name);
    void setRefusal(const QString &refusal);
    int refreshCount() const;
    // The next request answers with this text.
    void queueAnswer(const QString &text);
    // The next request fails with a LanguageModelError carrying this description.
    void queueFailure(const QString &description);

    // "makeSession", "prewarm", "respond(temperature=0.2)" … in call order.
    QStringList transcript() const;
    // The instructions of every session made, and every prompt sent, in order.
    QStringList instructions() const;
    QStringList prompts() const;
    QList<GenerationOptions> options() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
    Lifetime m_lifetime;
};
