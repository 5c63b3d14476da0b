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

    ChangeSignal objectWillChange;
    Published<DictationPhase> phase{DictationPhase::idle(), &objectWillChange};
    Published<QString> livePartialText{QString(), &objectWillChange};
    Published<QString> lastInsertedText{QString(), &objectWillChange};
    Published<QString> lastEngineName{QStringLiteral("–"), &objectWillChange};
    Published<QString> elapsedDescription{QStringLiteral("0:00"), &objectWillChange};
    Published<DictationContext> context{DictationContext::unknown(), &objectWillChange};
    Published<Style> effectiveStyle{Style{}, &objectWillChange};
    Published<bool> hotkeyBlocked{false, &objectWillChange};
    Published<float> inputLevel{0.0f, &objectWillChange};
    Published<bool> isLongDictation{false, &objectWillChange};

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
