#pragma once

#include "platform/core/Error.h"

#include <QString>

// The clean-up could not run; the description is the carried text itself.
class EnhancementError final : public QuillmarError {
public:
    static EnhancementError unavailable(QString reason) { return EnhancementError(std::move(reason)); }
    QString errorDescription() const override { return m_reason; }

private:
    explicit EnhancementError(QString reason) : m_reason(std::move(reason)) {}
    QString m_reason;
};
