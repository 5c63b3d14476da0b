#pragma once

#include "app/DictationControllerState.h"
#include "app/DictationHistory.h"
#include "platform/fakes/FakeClock.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The dictation controller as the shell uses it: its published state, with every call written to
// a transcript.
class FakeDictationController : public DictationControllerState {
public:
    // What the recorder's clock says.
    double recordedSeconds = 0;
    double recordingDuration() const { return recordedSeconds; }

    void toggleDictation() { transcript << QStringLiteral("toggleDictation"); }
    void cancelDictation() { transcript << QStringLiteral("cancelDictation"); }
    void writeDiagnostics() { transcript << QStringLiteral("writeDiagnostics"); }
    void installHotkey() { transcript << QStringLiteral("installHotkey"); }
    void insertLegalText(const QString &text) { transcript << QStringLiteral("insertLegalText(") + text + u')'; }
    DictationHistory &history() { return m_history; }

    QStringList transcript;

private:
    QTemporaryDir m_folder{QDir::tempPath() + QStringLiteral("/quillmar-history-XXXXXX")};
    FakeClock m_clock;
    DictationHistory m_history{m_folder.path(), m_clock};
};
