#include "app/DictationPhase.h"

bool DictationPhase::isBusy() const
{
    switch (m_kind) {
    case Kind::recording:
    case Kind::transcribing:
    case Kind::enhancing:
    case Kind::inserting:
        return true;
    case Kind::notice:
    case Kind::error:
    case Kind::idle:
        return false;
    }
    return false;
}

QString DictationPhase::statusText() const
{
    switch (m_kind) {
    case Kind::notice:
    case Kind::error:
        return m_message;
    case Kind::idle:
        return QStringLiteral("Bereit");
    case Kind::recording:
        return QStringLiteral("Aufnehmen");
    case Kind::transcribing:
        return QStringLiteral("Transkribieren");
    case Kind::enhancing:
        return QStringLiteral("Nachbearbeiten");
    case Kind::inserting:
        return QStringLiteral("Einfügen");
    }
    return {};
}

QString DictationPhase::symbolName() const
{
    switch (m_kind) {
    case Kind::notice:
        return QStringLiteral("info.circle");
    case Kind::error:
        return QStringLiteral("exclamationmark.triangle");
    case Kind::idle:
        return QStringLiteral("mic");
    case Kind::recording:
        return QStringLiteral("mic.fill");
    case Kind::transcribing:
        return QStringLiteral("waveform");
    case Kind::enhancing:
        return QStringLiteral("sparkles");
    case Kind::inserting:
        return QStringLiteral("text.cursor");
    }
    return {};
}
