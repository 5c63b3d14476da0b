#pragma once

#include <QString>

// The state of the one dictation that can be under way.
class DictationPhase {
public:
    enum class Kind { notice, error, idle, recording, transcribing, enhancing, inserting };

    DictationPhase() = default;
    static DictationPhase notice(QString message) { return {Kind::notice, std::move(message)}; }
    static DictationPhase error(QString message) { return {Kind::error, std::move(message)}; }
    static DictationPhase idle() { return {Kind::idle, {}}; }
    static DictationPhase recording() { return {Kind::recording, {}}; }
    static DictationPhase transcribing() { return {Kind::transcribing, {}}; }
    static DictationPhase enhancing() { return {Kind::enhancing, {}}; }
    static DictationPhase inserting() { return {Kind::inserting, {}}; }

    Kind kind() const { return m_kind; }
    // The text of a notice or an error; empty for the other phases.
    const QString &message() const { return m_message; }

    bool isBusy() const;
    QString statusText() const;
    // The symbol of the phase, by its system symbol name; the views map it to their own icons.
    QString symbolName() const;

    bool operator==(const DictationPhase &other) const
    {
        return m_kind == other.m_kind && m_message == other.m_message;
    }

private:
    DictationPhase(Kind kind, QString message) : m_kind(kind), m_message(std::move(message)) {}

    Kind m_kind = Kind::idle;
    QString m_message;
};
