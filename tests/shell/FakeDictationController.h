#pragma once

#include "app/DictationHistory.h"
#include "app/DictationPhase.h"
#include "platform/core/Published.h"
#include "platform/fakes/FakeClock.h"
#include "text/DictationContext.h"
#include "text/WritingStyle.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The observable surface of the dictation controller, as the shell uses it, with every call
// written to a transcript.
class FakeDictationController {
public:
    struct Style {
        WritingStyle style = WritingStyle::aktenstil;
        bool polishEnabled = true;
        QString reason = QStringLiteral("–");
        bool compactText = false;
        bool operator==(const Style &) const = default;
    };

    ChangeSignal changed;
    Published<DictationPhase> phase{DictationPhase::idle(), &changed};
    Published<QString> livePartialText{QString(), &changed};
    Published<QString> lastInsertedText{QString(), &changed};
    Published<QString> lastEngineName{QStringLiteral("–"), &changed};
    Published<QString> elapsedDescription{QStringLiteral("0:00"), &changed};
    // What the recorder's clock says.
    double recordedSeconds = 0;
    double recordingDuration() const { return recordedSeconds; }
    Published<DictationContext> context{DictationContext::unknown(), &changed};
    Published<Style> effectiveStyle{Style{}, &changed};
    Published<bool> hotkeyBlocked{false, &changed};
    Published<float> inputLevel{0.0f, &changed};
    Published<bool> isLongDictation{false, &changed};
    Published<QString> polishFallbackLine{QString(), &changed};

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
