#include "audio/AudioLevel.h"
#include "audio/AudioRecorder.h"
#include "platform/core/Clock.h"
#include "platform/fakes/FakeAudioEngine.h"
#include "platform/fakes/FakeInputDevices.h"
#include "platform/linux/audio/AudioFilesSndfile.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

// The capture thread's budget per buffer is the buffer's own duration (2048 frames at 48 kHz:
// about 43 ms); everything it does must stay far below that.

static void BM_LevelOfOneBuffer(benchmark::State &state)
{
    const AudioFormat format{48000, std::uint32_t(state.range(0))};
    const auto samples = FakeAudioEngine::sine(440, 0.3f, 2048, format);
    const AudioBuffer buffer(samples.data(), 2048, format);
    for (auto _ : state)
        benchmark::DoNotOptimize(AudioLevel::of(buffer));
    state.SetItemsProcessed(state.iterations() * 2048);
}
BENCHMARK(BM_LevelOfOneBuffer)->Arg(1)->Arg(2);

// The whole tap: recognizer callback, CAF write under the lock, level with its rate limit.
static void BM_RecorderTapPerBuffer(benchmark::State &state)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QTemporaryDir folder;
    qputenv("TMPDIR", QFile::encodeName(folder.path()));
    FakeInputDevices devices;
    devices.add(FakeInputDevices::input(1, QStringLiteral("mic"), QStringLiteral("Mikrofon")));
    devices.setDefaultInputID(1);
    auto fake = std::make_unique<FakeAudioEngine>(devices);
    FakeAudioEngine *engine = fake.get();
    AudioFilesSndfile files;
    AudioRecorder recorder(devices, std::move(fake), files, Clock::system());
    std::size_t frames = 0;
    recorder.setOnBuffer([&](const AudioBuffer &buffer) { frames += buffer.frameLength(); });
    QObject::connect(&recorder, &AudioRecorder::levelMeasured, [](float) {});
    recorder.start(true);
    const auto samples = FakeAudioEngine::sine(440, 0.3f, 2048, FakeAudioEngine::defaultFormat);
    const AudioBuffer buffer(samples.data(), 2048, FakeAudioEngine::defaultFormat);
    for (auto _ : state) {
        engine->deliver(buffer);
        // Level reports queue on the main thread; drain them as the event loop would.
        if (frames % (2048 * 64) == 0)
            QCoreApplication::processEvents();
    }
    recorder.stop();
    recorder.discardRecording();
    state.SetItemsProcessed(state.iterations() * 2048);
}
BENCHMARK(BM_RecorderTapPerBuffer);

BENCHMARK_MAIN();
