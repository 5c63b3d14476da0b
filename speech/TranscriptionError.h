#pragma once

#include "platform/core/Error.h"

#include <QString>

// The error of speech recognition; the controller shows its description or writes it to the log.
class TranscriptionError : public QuillmarError {
public:
    enum class Kind { unavailable, failed, notAuthorized };

    static TranscriptionError unavailable(QString message) { return {Kind::unavailable, std::move(message)}; }
    static TranscriptionError failed(QString message) { return {Kind::failed, std::move(message)}; }
    static TranscriptionError notAuthorized() { return {Kind::notAuthorized, {}}; }

    Kind kind() const { return m_kind; }
    // The text the case carries (empty for notAuthorized).
    const QString &message() const { return m_message; }

    QString errorDescription() const override;

    bool operator==(const TranscriptionError &other) const
    {
        return m_kind == other.m_kind && m_message == other.m_message;
    }

private:
    TranscriptionError(Kind kind, QString message) : m_kind(kind), m_message(std::move(message)) {}

    Kind m_kind;
    QString m_message;
};
