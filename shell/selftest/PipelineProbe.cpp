#include "shell/selftest/PipelineProbe.h"

#include "base/DiagnosticsLog.h"
#include "base/LogCategory.h"
#include "platform/core/Error.h"
#include "shell/selftest/RecordingPlayback.h"
#include "shell/selftest/TestRecordings.h"
#include "speech/StreamingTranscriber.h"
#include "text/EffectiveStyle.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QString kCategory = LogCategory::probe;
// The caption's name column; with two blanks before and ": " after, 15 characters in all.
constexpr qsizetype kCaptionNameWidth = 11;
// A one-word shop name for the web-address cases, written as a recognizer would.
const QString kSite = QStringLiteral("otto");
const QString kSiteCapitalised = QStringLiteral("Otto");

void note(const QString &message)
{
    DiagnosticsLog::note(kCategory, message);
}

// One entry stays on one line.
QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\n'), QStringLiteral("⏎"));
}

QString describe(const std::exception &error)
{
    if (const auto *q = dynamic_cast<const QuillmarError *>(&error))
        return q->errorDescription();
    return QString::fromUtf8(error.what());
}

} // namespace

const std::vector<PipelineProbe::Case> &PipelineProbe::cases()
{
    using Field = DictationContext::FieldKind;
    const QString spokenAddress = QStringLiteral("www Punkt ") + kSite + QStringLiteral(" Punkt de");
    static const std::vector<Case> list{
        {QStringLiteral("Briefdiktat mit Umbruchbefehlen"), QStringLiteral("TestBefehle"),
         QStringLiteral("Sehr geehrte Damen und Herren Komma neue Zeile wir bitten Sie den Betreuten in die Liste "
                        "aufzunehmen Punkt neuer Absatz Mit freundlichen Grüßen neue Zeile Hannelore Brinkmann"),
         Field::multiLine, std::nullopt},
        {QStringLiteral("Adresszeile, Wortform"), std::nullopt, spokenAddress, Field::search, spokenAddress},
        {QStringLiteral("Adresszeile, von der Erkennung schon getrennt"), std::nullopt, spokenAddress, Field::search,
         QStringLiteral("Www. ") + kSiteCapitalised + QStringLiteral(". De.")},
        {QStringLiteral("Adresse mitten im Fließtext"), std::nullopt,
         QStringLiteral("siehe www Punkt ") + kSite + QStringLiteral(" Punkt de für Details"), Field::multiLine,
         QStringLiteral("Siehe Www. ") + kSiteCapitalised + QStringLiteral(". De für Details")},
        {QStringLiteral("Satz, der wie eine Adresse aussieht (darf nicht greifen)"), std::nullopt,
         QStringLiteral("Ende Punkt Aus Punkt"), Field::multiLine, QStringLiteral("Ende. Aus.")},
    };
    return list;
}

QString PipelineProbe::stepText(std::size_t index, const QString &what)
{
    return QStringLiteral("Fall %1 von %2: ").arg(index + 1).arg(cases().size()) + what;
}

QString PipelineProbe::caption(const QString &name)
{
    return QStringLiteral("  ") + name.leftJustified(kCaptionNameWidth) + QStringLiteral(": ");
}

QCoro::Task<> PipelineProbe::run(Services services, Settings settings)
{
    note(QStringLiteral("=== Kettenprüfung ==="));
    const auto step = [&services](std::size_t index, const QString &what) {
        if (services.onStep)
            services.onStep(stepText(index, what));
    };
    for (std::size_t index = 0; index < cases().size(); ++index) {
        const Case &probe = cases()[index];
        note(QStringLiteral("--- ") + probe.name + QStringLiteral(" ---\n") + caption(QStringLiteral("gesprochen"))
             + probe.spoken);

        QString raw;
        if (probe.rawOverride) {
            raw = *probe.rawOverride;
            note(caption(QStringLiteral("ROH (fest)")) + oneLine(raw));
        } else if (const std::optional<QString> path =
                       probe.resource ? services.recordings.path(*probe.resource) : std::nullopt) {
            step(index, QStringLiteral("Erkennung"));
            raw = co_await transcribe(services, *path, settings.locale);
            note(caption(QStringLiteral("ROH")) + oneLine(raw));
        } else {
            note(QStringLiteral("  Audiodatei ") + TestRecordings::fileName(probe.resource.value_or(QString()))
                 + QStringLiteral(" fehlt im Programm."));
            continue;
        }

        // No application identifier, so no profile applies: search fields get the compact
        // neutral style, the others the user's style.
        const DictationContext context{QStringLiteral("Prüfstand"), std::nullopt, probe.field};
        const EffectiveStyle style =
            EffectiveStyle::resolve(context, settings.profiles, settings.writingStyle, false);
        // The dictation's own passes, so the final text is what the same words would insert.
        const DictationPasses::Inputs inputs = settings.passes;
        step(index, QStringLiteral("Textdurchgänge"));
        // The future in a named local: GCC 12 destroys a lambda temporary inside co_await twice.
        const QFuture<DictationPasses::Outcome> passing =
            QtConcurrent::run([raw, style, inputs] { return DictationPasses::run(raw, style, inputs); });
        const DictationPasses::Outcome outcome = co_await passing;

        if (outcome.afterCommands) {
            note(caption(QStringLiteral("BEFEHLE")) + oneLine(*outcome.afterCommands));
            note(caption(QStringLiteral("erkannt"))
                 + (outcome.appliedCommands.isEmpty() ? QStringLiteral("(keine)")
                                                      : outcome.appliedCommands.join(QStringLiteral(", "))));
        }
        if (outcome.afterCleanup)
            note(caption(QStringLiteral("REGELN")) + oneLine(*outcome.afterCleanup));
        note(caption(QStringLiteral("ENDERGEBNIS")) + oneLine(outcome.text));
    }
    note(QStringLiteral("=== Ende Kettenprüfung ==="));
}

QCoro::Task<QString> PipelineProbe::transcribe(const Services &services, const QString &path, const QLocale &locale)
{
    const std::shared_ptr<StreamingTranscriber> transcriber =
        services.makeTranscriber ? services.makeTranscriber() : nullptr;
    if (!transcriber)
        co_return QStringLiteral("(Start fehlgeschlagen: keine Spracherkennung verfügbar)");
    transcriber->setContextualStrings({});
    try {
        transcriber->begin(locale, true);
    } catch (const std::exception &error) {
        co_return QStringLiteral("(Start fehlgeschlagen: ") + describe(error) + QStringLiteral(")");
    }
    const std::optional<AudioFileContents> recording = co_await RecordingPlayback::read(services.audioFiles, path);
    if (!recording) {
        // Abandoned rather than finished: there is no audio to finish on.
        transcriber->cancel();
        co_return QStringLiteral("(Audio fehlt)");
    }
    co_await RecordingPlayback::feed(*transcriber, *recording, services.clock);
    try {
        co_return co_await transcriber->finish();
    } catch (const std::exception &) {
        co_return QStringLiteral("(kein Text)");
    }
}
