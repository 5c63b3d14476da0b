#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AudioFiles;
class Clock;
class StreamingTranscriber;
class TestRecordings;

// The engine comparison: plays the built-in dictation through every speech engine here, once
// without and once with the recognition vocabulary, at real-time pace as the microphone would,
// and logs (category "bench") how long each engine needed after the end of the audio, how soon
// its first partial text came, and what it recognised. Changes no setting.
//
// The engines take their begin/finish/cancel on the main thread, so the comparison is a coroutine
// there that never blocks it: the file is decoded on a worker thread, the pacing and the time-out
// are timer waits, and recognition runs on the engine's own thread.
class EngineBenchmark {
public:
    static constexpr std::chrono::seconds timeout{30};
    static inline const QString recordingName = QStringLiteral("Testdiktat");
    static inline const QString timeoutText = QStringLiteral("(Zeitüberschreitung nach 30 s)");

    struct Measurement {
        QString engine;
        bool withVocabulary = false;
        QString text;
        double secondsAfterRelease = 0;
        std::optional<double> secondsToFirstPartial;
        std::optional<QString> error;
    };

    struct Engine {
        QString name;
        // A fresh recognizer for each run.
        std::function<std::shared_ptr<StreamingTranscriber>()> make;
    };

    // What the comparison reads of the settings, copied on the main thread when it starts.
    struct Settings {
        QLocale locale;
        // The recognition hints of the runs with vocabulary.
        QStringList hints;
    };

    struct Services {
        std::vector<Engine> engines;
        const AudioFiles &audioFiles;
        Clock &clock;
        TestRecordings &recordings;
    };

    // The measurements in the order they were taken; empty when the recording is missing.
    static QCoro::Task<std::vector<Measurement>> run(Services services, Settings settings);

    // One log entry of a measurement: the label's timing block, or its FEHLER line.
    static QString entry(const QString &label, const Measurement &measurement);

private:
    static QCoro::Task<Measurement> measure(const Services &services, const Engine &engine, const QString &path,
                                            const QLocale &locale, QStringList hints, bool withVocabulary);
};
