#include "shell/selftest/SelfTests.h"

#include "app/AppSettings.h"
#include "base/DiagnosticsLog.h"
#include "base/LogCategory.h"
#include "platform/core/Clock.h"
#include "platform/services/Workspace.h"
#include "shell/selftest/EngineBenchmark.h"
#include "shell/selftest/FieldProbe.h"
#include "shell/selftest/PipelineProbe.h"
#include "shell/selftest/TestRecordings.h"
#include "shell/style/CannotOpenNotice.h"
#include "speech/StreamingTranscriber.h"
#include "speech/VocabularyProvider.h"

#include <algorithm>
#include <climits>

std::vector<EngineBenchmark::Engine>
SelfTests::comparedEngines(const std::function<std::shared_ptr<StreamingTranscriber>(TranscriptionEngine)> &make,
                           const std::function<Problem(const QString &)> &analyzerUnavailableReason,
                           const QLocale &locale)
{
    std::vector<EngineBenchmark::Engine> engines{
        {QStringLiteral("PocketSphinx"), [make] { return make(TranscriptionEngine::pocketSphinx); }}};
    if (!make(TranscriptionEngine::speechAnalyzer))
        return engines;
    // A model for another language (an English-only one) would only measure what a dictation never uses.
    const Problem reason =
        analyzerUnavailableReason ? analyzerUnavailableReason(recognizerLocaleIdentifier(locale)) : Problem::none();
    if (reason) {
        DiagnosticsLog::note(LogCategory::bench, QStringLiteral("Whisper nicht im Vergleich: ") + reason.reason());
        return engines;
    }
    engines.push_back({QStringLiteral("Whisper"), [make] { return make(TranscriptionEngine::speechAnalyzer); }});
    return engines;
}

SelfTests::SelfTests(Services services, std::unique_ptr<TestRecordings> recordings)
    : m_services(std::move(services)),
      m_recordings(recordings ? std::move(recordings) : std::make_unique<TestRecordings>())
{
}

SelfTests::~SelfTests() = default;

void SelfTests::openLog(const QString &finished)
{
    CannotOpenNotice::openLog(m_services.workspace, finished);
}

QCoro::Task<> SelfTests::runEngineComparison()
{
    // The comparison runs unseen for a while: the log says so at once.
    DiagnosticsLog::note(LogCategory::bench, QStringLiteral("Vergleich gestartet – dauert rund zwei Minuten."));
    const LifetimeToken alive = m_lifetime.token();
    AppSettings &settings = m_services.settings;
    const int limit = int(std::clamp<qint64>(settings.contextualLimit(), 0, INT_MAX));
    EngineBenchmark::Settings copied{
        locale(settings.language()),
        VocabularyProvider::shared().contextualStrings(settings.userDictionary(), limit),
    };
    // Named, not built inside the co_await: GCC 12 destroys such temporaries twice.
    EngineBenchmark::Services services{comparedEngines(m_services.makeTranscriber, m_services.analyzerUnavailableReason, copied.locale), m_services.audioFiles,
                                       m_services.clock, *m_recordings};
    co_await EngineBenchmark::run(std::move(services), std::move(copied));
    if (alive)
        openLog(QStringLiteral("Der Engine-Vergleich ist fertig; sein Ergebnis steht im Protokoll."));
}

QCoro::Task<> SelfTests::runFieldProbe()
{
    const LifetimeToken alive = m_lifetime.token();
    FieldProbe probe(m_services.accessibility, m_services.permissions, m_services.workspace, m_services.clock);
    co_await probe.run();
    if (alive)
        openLog(QStringLiteral("Die Feldbeobachtung ist fertig; ihr Ergebnis steht im Protokoll."));
}

QCoro::Task<> SelfTests::runPipelineCheck()
{
    const LifetimeToken alive = m_lifetime.token();
    AppSettings &settings = m_services.settings;
    PipelineProbe::Settings copied{
        .locale = locale(settings.language()),
        .writingStyle = settings.writingStyle(),
        .profiles = settings.appProfiles(),
        .passes = {
            .commandsEnabled = settings.dictationCommandsEnabled(),
            .cleanupMode = settings.cleanupMode(),
            .textBlocks = settings.textBlocks(),
            .now = m_services.clock.now(),
            .corpus = &m_services.corpus,
        },
    };
    // The engine as a dictation picks it: the analyzer when chosen and available, else the classic one.
    const auto make = m_services.makeTranscriber;
    const TranscriptionEngine chosen = settings.engine();
    const bool analyzerServes = !m_services.analyzerUnavailableReason
                                || !m_services.analyzerUnavailableReason(recognizerLocaleIdentifier(copied.locale));
    auto makeChosen = [make, chosen, analyzerServes]() -> std::shared_ptr<StreamingTranscriber> {
        if (chosen == TranscriptionEngine::speechAnalyzer && analyzerServes)
            if (auto analyzer = make(TranscriptionEngine::speechAnalyzer))
                return analyzer;
        return make(TranscriptionEngine::pocketSphinx);
    };
    const QString running = QStringLiteral("Kettenprüfung läuft");
    auto onStep = [this, alive, running](const QString &step) {
        if (alive)
            pipelineStep = running + QStringLiteral(" – ") + step;
    };
    PipelineProbe::Services services{std::move(makeChosen), m_services.audioFiles, m_services.clock, *m_recordings,
                                     std::move(onStep)};
    pipelineStep = running;
    co_await PipelineProbe::run(std::move(services), std::move(copied));
    if (!alive)
        co_return;
    pipelineStep = std::nullopt;
    openLog(QStringLiteral("Die Kettenprüfung ist fertig; ihr Ergebnis steht im Protokoll."));
}
