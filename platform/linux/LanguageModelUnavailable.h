#pragma once

#include "platform/services/LanguageModel.h"

// Linux has no system language model: the model framework is there in the sense that it can be
// asked, and always answers that no model is available, so every clean-up takes the rules.
class LanguageModelUnavailable final : public LanguageModel {
public:
    Availability availability() const override { return Availability::unavailable; }
    std::unique_ptr<LanguageModelSession> makeSession(const QString &instructions) override;
};
