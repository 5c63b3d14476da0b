#include "shell/selftest/EngineBenchmark.h"

#include "base/DiagnosticsLog.h"
#include "base/LogCategory.h"
#include "platform/core/Clock.h"
#include "platform/services/AudioFiles.h"
#include "shell/selftest/RecordingPlayback.h"
#include "shell/selftest/TestRecordings.h"
#include "speech/StreamingTranscriber.h"

#include <QObject>

#include <QCoro/QCoroSignal>

#include <mutex>

namespace {

const QString kCategory = LogCategory::bench;

// The first partial result's time; partial results may come on the engine's thread.
class FirstPartial {
public:
    void store(double seconds)
    {
        const std::lock_guard lock(m_lock);
        if (!m_stored)
            m_stored = seconds;
    }
    std::optional<double> stored() const
    {
        const std::lock_guard lock(m_lock);
        return m_stored;
    }

private:
    mutable std::mutex m_lock;
    std::optional<double> m_stored;
};

} // namespace

// Finish and time-out race for one run; the first to deliver decides the text. Both sides resume
// on the main thread, so no lock is needed.
class BenchmarkRace final : public QObject {
    Q_OBJECT
public:
    std::optional<QString> delivered;
    bool timedOut = false;

    void deliver(const QString &text)
    {
        if (delivered)
            return;
        delivered = text;
        emit settled();
    }

signals:
    void settled();
};

namespace {

QCoro::Task<> deliverFinish(std::shared_ptr<StreamingTranscriber> transcriber, std::shared_ptr<BenchmarkRace> race)
{
    QString text;
    try {
        text = co_await transcriber->finish();
    } catch (const std::exception &) {
        // A failed finish counts as no text.
    }
    race->deliver(text);
}

QCoro::Task<> deliverTimeout(Clock &clock, std::weak_ptr<BenchmarkRace> weak)
{
    co_await clock.sleep(EngineBenchmark::timeout);
    const auto race = weak.lock();
    if (!race || race->delivered)
        co_return;
    race->timedOut = true;
    race->deliver(EngineBenchmark::timeoutText);
}

QString describe(const std::exception &error)
{
    if (const auto *q = dynamic_cast<const QuillmarError *>(&error))
        return q->errorDescription();
    return QString::fromUtf8(error.what());
}

double secondsSince(const Clock &clock, qint64 startMs)
{
    return double(clock.monotonicMs() - startMs) / 1000.0;
}

EngineBenchmark::Measurement failed(const EngineBenchmark::Engine &engine, bool withVocabulary, QString error)
{
    return {engine.name, withVocabulary, QString(), 0, std::nullopt, std::move(error)};
}

} // namespace

QString EngineBenchmark::entry(const QString &label, const Measurement &measurement)
{
    if (measurement.error)
        return QStringLiteral("  ") + label + QStringLiteral(": FEHLER – ") + *measurement.error;
    const QString firstPartial = measurement.secondsToFirstPartial
        ? QString::asprintf("%.2f", *measurement.secondsToFirstPartial)
        : QStringLiteral("–");
    return QStringLiteral("  ") + label + QStringLiteral("\n    nach Loslassen : ")
        + QString::asprintf("%.2f", measurement.secondsAfterRelease) + QStringLiteral("s\n    erstes Teilerg.: ")
        + firstPartial + QStringLiteral("s\n    Text           : ") + measurement.text;
}

QCoro::Task<std::vector<EngineBenchmark::Measurement>> EngineBenchmark::run(Services services, Settings settings)
{
    std::vector<Measurement> measurements;
    const std::optional<QString> path = services.recordings.path(recordingName);
    if (!path) {
        DiagnosticsLog::note(kCategory, TestRecordings::fileName(recordingName) + QStringLiteral(" fehlt im Programm."));
        co_return measurements;
    }
    DiagnosticsLog::note(kCategory, QStringLiteral("=== Engine-Vergleich, Testdiktat 28,5 s ==="));
    // Plain loops and named locals: temporaries inside a co_await expression are fragile with GCC 12.
    for (int pass = 0; pass < 2; ++pass) {
        const bool withVocabulary = pass == 1;
        const QStringList hints = withVocabulary ? settings.hints : QStringList();
        for (std::size_t index = 0; index < services.engines.size(); ++index) {
            const Engine &engine = services.engines[index];
            const QString label = engine.name
                + (withVocabulary ? QStringLiteral(" mit Wortschatz") : QStringLiteral(" ohne Wortschatz"));
            DiagnosticsLog::note(kCategory, QStringLiteral("▶ ") + label + QStringLiteral(" …"));
            Measurement measurement =
                co_await measure(services, engine, *path, settings.locale, hints, withVocabulary);
            DiagnosticsLog::note(kCategory, entry(label, measurement));
            measurements.push_back(std::move(measurement));
        }
    }
    DiagnosticsLog::note(kCategory, QStringLiteral("=== Ende Engine-Vergleich ==="));
    co_return measurements;
}

QCoro::Task<EngineBenchmark::Measurement> EngineBenchmark::measure(const Services &services, const Engine &engine,
                                                                   const QString &path, const QLocale &locale,
                                                                   QStringList hints, bool withVocabulary)
{
    Clock &clock = services.clock;
    const auto firstPartial = std::make_shared<FirstPartial>();
    const qint64 startMs = clock.monotonicMs();

    const std::shared_ptr<StreamingTranscriber> transcriber = engine.make ? engine.make() : nullptr;
    if (!transcriber)
        co_return failed(engine, withVocabulary, QStringLiteral("nicht verfügbar"));
    transcriber->setContextualStrings(std::move(hints));
    QObject::connect(transcriber.get(), &StreamingTranscriber::partialResult, transcriber.get(),
                     [firstPartial, &clock, startMs](const QString &) {
                         firstPartial->store(secondsSince(clock, startMs));
                     }, Qt::DirectConnection);
    try {
        // On this machine only, whatever the user chose: the comparison is about the local engines.
        transcriber->begin(locale, true);
    } catch (const std::exception &error) {
        co_return failed(engine, withVocabulary, describe(error));
    }

    const std::optional<AudioFileContents> recording = co_await RecordingPlayback::read(services.audioFiles, path);
    if (!recording) {
        transcriber->cancel();
        co_return failed(engine, withVocabulary, QStringLiteral("Testdiktat nicht lesbar"));
    }
    co_await RecordingPlayback::feed(*transcriber, *recording, clock);

    const qint64 releaseMs = clock.monotonicMs();
    const auto race = std::make_shared<BenchmarkRace>();
    QCoro::Task<> finishing = deliverFinish(transcriber, race);
    deliverTimeout(clock, race);
    if (!race->delivered)
        co_await qCoro(race.get(), &BenchmarkRace::settled);
    const double afterRelease = secondsSince(clock, releaseMs);
    if (race->timedOut) {
        // A hung engine would go on working beside the next runs and skew their times.
        transcriber->cancel();
    }
    co_await finishing;

    const QString text = *race->delivered;
    Measurement measurement{engine.name, withVocabulary, text, afterRelease, firstPartial->stored(), std::nullopt};
    if (text.isEmpty())
        measurement.error = QStringLiteral("kein Text erkannt");
    co_return measurement;
}

#include "EngineBenchmark.moc"
