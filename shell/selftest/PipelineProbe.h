#pragma once

#include "app/DictationPasses.h"
#include "text/AppProfile.h"
#include "text/DictationContext.h"
#include "text/WritingStyle.h"

#include <QList>
#include <QLocale>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AudioFiles;
class Clock;
class StreamingTranscriber;
class TestRecordings;

// The pipeline check ("Kettenprüfung"): five built-in dictation cases go through the dictation's
// own text passes (DictationPasses), and every stage's text is logged (category "probe") so that
// one can see which pass changed what. The first case starts from a built-in recording and so
// also exercises the chosen recognizer. Inserts nothing, changes no setting.
class PipelineProbe {
public:
    struct Case {
        QString name;
        // A built-in recording (TestRecordings) recognised for the raw text.
        std::optional<QString> resource;
        QString spoken;
        DictationContext::FieldKind field = DictationContext::FieldKind::unknown;
        // A fixed raw text used instead of recognising audio.
        std::optional<QString> rawOverride;
    };

    static const std::vector<Case> &cases();

    // What the check reads of the settings, copied on the main thread when it starts.
    struct Settings {
        QLocale locale;
        WritingStyle writingStyle = WritingStyle::neutral;
        QList<AppProfile> profiles;
        // As a dictation would get them now; the corpus must outlive the check.
        DictationPasses::Inputs passes;
    };

    struct Services {
        // The recognizer the user's engine setting chooses.
        std::function<std::shared_ptr<StreamingTranscriber>()> makeTranscriber;
        const AudioFiles &audioFiles;
        Clock &clock;
        TestRecordings &recordings;
        // Told the step that starts now ("Fall 1 von 5: Erkennung"), so the menu can show it.
        std::function<void(const QString &step)> onStep = {};
    };

    static QCoro::Task<> run(Services services, Settings settings);

    // "Fall 2 von 5: Textdurchgänge".
    static QString stepText(std::size_t index, const QString &what);

    // "  BEFEHLE    : ": two blanks and the name padded so every caption is 15 characters wide.
    static QString caption(const QString &name);

private:
    static QCoro::Task<QString> transcribe(const Services &services, const QString &path, const QLocale &locale);
};
