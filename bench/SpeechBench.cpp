// Recognition speed of the PocketSphinx backend on a human recording (real-time factor: decoding
// time over audio length; below 1 keeps up with the microphone), and the cost of the format
// conversion every captured buffer goes through.

#include "platform/core/AudioConverter.h"
#include "platform/fakes/FakeAudioEngine.h"
#include "platform/linux/SpeechRecognizerPocketSphinx.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

const QString kRecording = QStringLiteral("/usr/share/pocketsphinx/test/data/goforward.raw");
constexpr AudioFormat kRecordingFormat{16000, 1};
constexpr std::uint32_t kBufferFrames = 1600; // 100 ms

std::vector<float> readRecording()
{
    return FakeAudioEngine::readRaw16(kRecording);
}

// One recognition run: stream the recording, end the audio, wait for the final hypothesis.
bool recognizeOnce(SpeechRecognizer &recognizer, const std::vector<float> &audio, QString &finalText)
{
    auto request = std::make_shared<SpeechAudioBufferRecognitionRequest>();
    bool done = false;
    auto task = recognizer.recognitionTask(request, [&](const std::optional<SpeechRecognitionResult> &result,
                                                        const std::optional<SpeechRecognitionFailure> &failure) {
        if (result && result->isFinal) {
            finalText = result->formattedString;
            done = true;
        }
        if (failure)
            done = true;
    });
    for (std::size_t offset = 0; offset < audio.size(); offset += kBufferFrames) {
        const auto frames = std::uint32_t(std::min<std::size_t>(kBufferFrames, audio.size() - offset));
        request->append(AudioBuffer(audio.data() + offset, frames, kRecordingFormat));
    }
    request->endAudio();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return !finalText.isEmpty();
}

void BM_PocketSphinxRealTimeFactor(benchmark::State &state)
{
    const std::vector<float> audio = readRecording();
    SpeechRecognizerPocketSphinx service;
    auto recognizer = service.makeRecognizer(QStringLiteral("en-US"));
    if (audio.empty() || !recognizer) {
        state.SkipWithError("pocketsphinx-en-us or pocketsphinx-testdata is not installed");
        return;
    }
    const double audioSeconds = double(audio.size()) / kRecordingFormat.sampleRate;
    QString text;
    // The first run loads the model; later dictations reuse the decoder.
    recognizeOnce(*recognizer, audio, text);
    double decodingSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!recognizeOnce(*recognizer, audio, text)) {
            state.SkipWithError("no final text");
            return;
        }
        decodingSeconds += double(timer.nsecsElapsed()) / 1e9;
    }
    state.counters["RTF"] = decodingSeconds / (audioSeconds * double(state.iterations()));
    state.counters["audio_s"] = audioSeconds;
    state.SetLabel(text.toStdString());
}
BENCHMARK(BM_PocketSphinxRealTimeFactor)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PocketSphinxFirstRunWithModelLoad(benchmark::State &state)
{
    const std::vector<float> audio = readRecording();
    for (auto _ : state) {
        SpeechRecognizerPocketSphinx service;
        auto recognizer = service.makeRecognizer(QStringLiteral("en-US"));
        QString text;
        if (audio.empty() || !recognizer || !recognizeOnce(*recognizer, audio, text)) {
            state.SkipWithError("pocketsphinx-en-us or pocketsphinx-testdata is not installed");
            return;
        }
    }
}
BENCHMARK(BM_PocketSphinxFirstRunWithModelLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

// Release-to-text after a long dictation: the recording looped with a second of silence between
// the repeats up to the length given in minutes. The audio is fed at once; the key is "let go"
// once the decoder has caught up with the speaker, as it has at the microphone's pace, and the
// time from the end of the audio to the final text is measured.
void BM_PocketSphinxReleaseToTextAfterMinutes(benchmark::State &state)
{
    const std::vector<float> recording = readRecording();
    SpeechRecognizerPocketSphinx service;
    auto recognizer = service.makeRecognizer(QStringLiteral("en-US"));
    if (recording.empty() || !recognizer) {
        state.SkipWithError("pocketsphinx-en-us or pocketsphinx-testdata is not installed");
        return;
    }
    const std::size_t length = std::size_t(state.range(0)) * 60 * kRecordingFormat.sampleRate;
    std::vector<float> audio;
    int repeats = 0;
    while (audio.size() < length) {
        audio.insert(audio.end(), recording.begin(), recording.end());
        audio.insert(audio.end(), kRecordingFormat.sampleRate, 0.0f);
        ++repeats;
    }
    double releaseSeconds = 0;
    qsizetype words = 0;
    for (auto _ : state) {
        auto request = std::make_shared<SpeechAudioBufferRecognitionRequest>();
        QString partial;
        QString finalText;
        bool done = false;
        auto task = recognizer->recognitionTask(request, [&](const std::optional<SpeechRecognitionResult> &result,
                                                             const std::optional<SpeechRecognitionFailure> &failure) {
            if (result && result->isFinal) {
                finalText = result->formattedString;
                done = true;
            } else if (result) {
                partial = result->formattedString;
            }
            if (failure)
                done = true;
        });
        for (std::size_t offset = 0; offset < audio.size(); offset += kBufferFrames) {
            const auto frames = std::uint32_t(std::min<std::size_t>(kBufferFrames, audio.size() - offset));
            request->append(AudioBuffer(audio.data() + offset, frames, kRecordingFormat));
        }
        // All repeats but the last one recognized: the decoder is at the last stretch.
        const qsizetype caughtUp = qsizetype(repeats - 1) * 4;
        while (partial.split(QLatin1Char(' '), Qt::SkipEmptyParts).size() < caughtUp)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QElapsedTimer timer;
        timer.start();
        request->endAudio();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        releaseSeconds += double(timer.nsecsElapsed()) / 1e9;
        words = finalText.split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
    }
    state.counters["release_to_text_s"] = releaseSeconds / double(state.iterations());
    state.counters["words"] = double(words);
    state.counters["words_spoken"] = double(repeats * 4);
}
BENCHMARK(BM_PocketSphinxReleaseToTextAfterMinutes)->Arg(1)->Arg(5)->Arg(15)->Unit(benchmark::kMillisecond)->Iterations(1);

// A 10 ms stereo buffer from a 48 kHz microphone down to the recognizer's 16 kHz mono.
void BM_ConvertMicrophoneBuffer(benchmark::State &state)
{
    constexpr AudioFormat microphone{48000, 2};
    constexpr std::uint32_t frames = 480;
    std::vector<float> samples(frames * microphone.channelCount);
    for (std::uint32_t f = 0; f < frames; ++f)
        samples[2 * f] = samples[2 * f + 1] = 0.3f * float(std::sin(2 * std::numbers::pi * 440 * f / 48000.0));
    AudioConverter converter(microphone, {16000, 1});
    std::vector<float> out;
    std::vector<std::int16_t> pcm;
    for (auto _ : state) {
        out.clear();
        pcm.clear();
        converter.convert(AudioBuffer(samples.data(), frames, microphone), out);
        AudioConverter::toInt16(out, pcm);
        benchmark::DoNotOptimize(pcm.data());
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_ConvertMicrophoneBuffer);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
