// Recognition speed of the PocketSphinx backend on a human recording (real-time factor: decoding
// time over audio length; below 1 keeps up with the microphone), the processor time the
// recognition worker spends on a minute of audio beside the decoder's own, and the cost of the
// format conversion every captured buffer goes through.

#include "platform/core/AudioConverter.h"
#include "platform/fakes/FakeAudioEngine.h"
#include "platform/linux/pocketsphinx/SpeechRecognizerPocketSphinx.h"

#include <benchmark/benchmark.h>

#include <pocketsphinx.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <chrono>
#include <cmath>
#include <ctime>
#include <numbers>
#include <thread>
#include <vector>

namespace {

const QString kRecording = QStringLiteral("/usr/share/pocketsphinx/test/data/goforward.raw");
constexpr AudioFormat kRecordingFormat{16000, 1};
constexpr std::uint32_t kBufferFrames = 1600; // 100 ms

std::vector<float> readRecording()
{
    return FakeAudioEngine::readRaw16(kRecording);
}

// The English recognizer over the recording, or none with the benchmark marked as skipped.
std::unique_ptr<SpeechRecognizer> englishRecognizer(benchmark::State &state, SpeechRecognizerPocketSphinx &service,
                                                    const std::vector<float> &recording)
{
    std::unique_ptr<SpeechRecognizer> recognizer = recording.empty() ? nullptr : service.makeRecognizer(QStringLiteral("en-US"));
    if (!recognizer)
        state.SkipWithError("pocketsphinx-en-us or pocketsphinx-testdata is not installed");
    return recognizer;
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
    const auto recognizer = englishRecognizer(state, service, recording);
    if (!recognizer)
        return;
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

// Processor seconds of the whole process so far (every thread).
double processorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A minute of dictation: the recording again and again with a second of silence between.
std::vector<float> oneMinuteOf(const std::vector<float> &recording)
{
    std::vector<float> audio;
    while (audio.size() < std::size_t(60 * kRecordingFormat.sampleRate)) {
        audio.insert(audio.end(), recording.begin(), recording.end());
        audio.insert(audio.end(), kRecordingFormat.sampleRate, 0.0f);
    }
    audio.resize(std::size_t(60 * kRecordingFormat.sampleRate));
    return audio;
}

// The decoder on its own, as its own tools use it: the minute fed in 100 ms pieces into one
// utterance. What the worker below costs beyond this is the worker's.
void BM_DirectDecodingCpuPerMinute(benchmark::State &state)
{
    const std::vector<float> recording = readRecording();
    const QByteArray folder = QFile::encodeName(SpeechRecognizerPocketSphinx::defaultSystemModelFolder());
    const QByteArray hmm = folder + "/en-us";
    const QByteArray lm = folder + "/en-us.lm.bin";
    const QByteArray dict = folder + "/cmudict-en-us.dict";
    cmd_ln_t *config = recording.empty() ? nullptr
                                         : cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(),
                                                       "-dict", dict.constData(), "-logfn", "/dev/null", nullptr);
    ps_decoder_t *decoder = config ? ps_init(config) : nullptr;
    if (!decoder) {
        state.SkipWithError("pocketsphinx-en-us or pocketsphinx-testdata is not installed");
        if (config)
            cmd_ln_free_r(config);
        return;
    }
    std::vector<std::int16_t> pcm;
    AudioConverter::toInt16(oneMinuteOf(recording), pcm);
    double seconds = 0;
    for (auto _ : state) {
        const double start = processorSeconds();
        ps_start_utt(decoder);
        for (std::size_t offset = 0; offset < pcm.size(); offset += kBufferFrames)
            ps_process_raw(decoder, pcm.data() + offset, std::min<std::size_t>(kBufferFrames, pcm.size() - offset), FALSE, FALSE);
        ps_end_utt(decoder);
        benchmark::DoNotOptimize(ps_get_hyp(decoder, nullptr));
        seconds += processorSeconds() - start;
    }
    state.counters["cpu_s_per_audio_min"] = seconds / double(state.iterations());
    ps_free(decoder);
    cmd_ln_free_r(config);
}
BENCHMARK(BM_DirectDecodingCpuPerMinute)->Unit(benchmark::kMillisecond)->Iterations(2);

// The recognition worker on the same minute, with partial results as a dictation asks for them,
// from a 16 kHz mono source (first Arg 1) or a 48 kHz stereo microphone (3), fed at once in 100 ms
// buffers (second Arg 0) or at the microphone's pace in 10 ms buffers (1, a minute per run): the
// processor time of every thread from the first buffer to the final text.
void BM_RecognitionWorkerCpuPerMinute(benchmark::State &state)
{
    const std::vector<float> recording = readRecording();
    SpeechRecognizerPocketSphinx service;
    const auto recognizer = englishRecognizer(state, service, recording);
    if (!recognizer)
        return;
    const std::vector<float> minute = oneMinuteOf(recording);
    const int upsampled = int(state.range(0));
    const AudioFormat format = upsampled == 1 ? kRecordingFormat : AudioFormat{48000, 2};
    std::vector<float> audio;
    if (upsampled == 1) {
        audio = minute;
    } else {
        // Each sample held for three frames of both channels: crude, but the same speech.
        audio.reserve(minute.size() * 6);
        for (const float sample : minute)
            audio.insert(audio.end(), 6, sample);
    }
    const bool paced = state.range(1) != 0;
    const std::uint32_t bufferFrames =
        (paced ? kBufferFrames / 10 : kBufferFrames) * std::uint32_t(format.sampleRate / kRecordingFormat.sampleRate);
    const auto bufferDuration = std::chrono::microseconds(std::int64_t(double(bufferFrames) * 1e6 / format.sampleRate));
    QString text;
    recognizeOnce(*recognizer, recording, text); // the model loaded
    double seconds = 0;
    for (auto _ : state) {
        auto request = std::make_shared<SpeechAudioBufferRecognitionRequest>();
        bool done = false;
        auto task = recognizer->recognitionTask(request, [&](const std::optional<SpeechRecognitionResult> &result,
                                                             const std::optional<SpeechRecognitionFailure> &failure) {
            if (result && result->isFinal) {
                text = result->formattedString;
                done = true;
            }
            if (failure)
                done = true;
        });
        const double start = processorSeconds();
        const std::size_t frames = audio.size() / std::size_t(format.channelCount);
        const auto began = std::chrono::steady_clock::now();
        std::size_t sent = 0;
        for (std::size_t offset = 0; offset < frames; offset += bufferFrames, ++sent) {
            if (paced) {
                QCoreApplication::processEvents();
                std::this_thread::sleep_until(began + bufferDuration * sent);
            }
            const auto count = std::uint32_t(std::min<std::size_t>(bufferFrames, frames - offset));
            request->append(AudioBuffer(audio.data() + offset * std::size_t(format.channelCount), count, format));
        }
        request->endAudio();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        seconds += processorSeconds() - start;
    }
    state.counters["cpu_s_per_audio_min"] = seconds / double(state.iterations());
    state.counters["words"] = double(text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
}
BENCHMARK(BM_RecognitionWorkerCpuPerMinute)
    ->Args({1, 0})
    ->Args({3, 0})
    ->Args({3, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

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
