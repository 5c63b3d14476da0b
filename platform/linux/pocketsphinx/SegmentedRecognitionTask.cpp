#include "platform/linux/pocketsphinx/SegmentedRecognitionTask.h"

#include "platform/core/AudioConverter.h"
#include "platform/core/MainThread.h"

#include <QStringList>

#include <atomic>
#include <deque>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr AudioFormat kDecoderFormat{16000, 1};
// How long the worker sleeps at most before it looks at cancellation again.
constexpr auto kQueuePoll = 100ms;
constexpr std::size_t kLongestUtteranceSamples =
    std::size_t(SegmentedRecognitionTask::longestUtterance.count()) * kDecoderFormat.sampleRate;
constexpr std::size_t kDecodeBatchSamples =
    std::size_t(SegmentedRecognitionTask::decodeBatch.count()) * std::size_t(kDecoderFormat.sampleRate) / 1000;

QString joined(const QStringList &closed, const QString &open)
{
    QStringList parts = closed;
    if (!open.isEmpty())
        parts << open;
    return parts.join(QLatin1Char(' '));
}

} // namespace

// Shared between the task object (main thread), its worker and the deliveries it posts.
struct SegmentedRecognitionTask::State {
    std::shared_ptr<SpeechAudioBufferRecognitionRequest> request;
    SpeechRecognitionHandler handler;
    UtteranceDecoderSource decoders;
    QString failureText;
    NoteSink note;
    std::atomic<bool> cancelled = false;

    void deliver(std::optional<SpeechRecognitionResult> result, std::optional<SpeechRecognitionFailure> failure,
                 const std::shared_ptr<State> &self)
    {
        if (cancelled.load())
            return;
        MainThread::post([self, result = std::move(result), failure = std::move(failure)] {
            if (!self->cancelled.load() && self->handler)
                self->handler(result, failure);
        });
    }
};

namespace {

using State = SegmentedRecognitionTask::State;

void run(const std::shared_ptr<State> &state)
{
    SpeechAudioBufferRecognitionRequest &request = *state->request;
    std::unique_ptr<UtteranceDecoder> decoder = state->decoders.take ? state->decoders.take() : nullptr;
    if (!decoder) {
        state->deliver(std::nullopt, SpeechRecognitionFailure{state->failureText}, state);
        return;
    }
    if (!request.contextualStrings.isEmpty()) {
        // The model's vocabulary is fixed; hints it does not know cannot be used.
        const int missing = decoder->unknownHints(request.contextualStrings);
        if (missing && state->note)
            state->note(QStringLiteral("%1 von %2 Fachbegriffen fehlen im Wörterbuch des Modells und bleiben unberücksichtigt.")
                            .arg(missing)
                            .arg(request.contextualStrings.size()));
    }

    decoder->startUtterance();
    QStringList closed;
    bool heardSpeech = false;
    std::size_t utteranceSamples = 0;
    const auto closeUtterance = [&] {
        const QString text = decoder->endUtterance().trimmed();
        if (!text.isEmpty())
            closed << text;
        decoder->startUtterance();
        heardSpeech = false;
        utteranceSamples = 0;
    };

    std::unique_ptr<AudioConverter> converter;
    std::deque<AudioBufferCopy> queue;
    std::vector<float> converted;
    std::vector<std::int16_t> pcm;
    QString lastPartial;
    const auto process = [&](bool flush) {
        if (!pcm.empty()) {
            decoder->process(pcm.data(), pcm.size());
            utteranceSamples += pcm.size();
        }
        pcm.clear();
        if (decoder->inSpeech())
            heardSpeech = true;
        else if (heardSpeech)
            closeUtterance();
        if (heardSpeech && utteranceSamples >= kLongestUtteranceSamples)
            closeUtterance();
        if (flush || !request.shouldReportPartialResults)
            return;
        const QString text = joined(closed, decoder->hypothesis().trimmed());
        if (!text.isEmpty() && text != lastPartial) {
            lastPartial = text;
            state->deliver(SpeechRecognitionResult{text, false}, std::nullopt, state);
        }
    };
    bool ended = false;
    while (!ended && !state->cancelled.load()) {
        ended = request.takeAudio(queue, kQueuePoll);
        for (const AudioBufferCopy &buffer : queue) {
            if (state->cancelled.load())
                break;
            if (!converter || converter->inputFormat() != buffer.format()) {
                // The microphone changed: what the old converter still holds is flushed first.
                if (converter) {
                    converted.clear();
                    converter->flush(converted);
                    AudioConverter::toInt16(converted, pcm);
                }
                converter = std::make_unique<AudioConverter>(buffer.format(), kDecoderFormat);
            }
            converted.clear();
            if (converter->isValid() && converter->convert(buffer.view(), converted))
                AudioConverter::toInt16(converted, pcm);
            if (pcm.size() >= kDecodeBatchSamples)
                process(false);
        }
        queue.clear();
    }
    if (converter && !state->cancelled.load()) {
        converted.clear();
        converter->flush(converted);
        AudioConverter::toInt16(converted, pcm);
        process(true);
    }
    // Also after a cancel: the decoder goes back to the pool with no utterance open.
    const QString last = decoder->endUtterance().trimmed();
    state->deliver(SpeechRecognitionResult{joined(closed, last), true}, std::nullopt, state);
    if (state->decoders.give)
        state->decoders.give(std::move(decoder));
}

} // namespace

SegmentedRecognitionTask::SegmentedRecognitionTask(std::shared_ptr<SpeechAudioBufferRecognitionRequest> request,
                                                   SpeechRecognitionHandler handler, UtteranceDecoderSource decoders,
                                                   QString failureText, NoteSink note)
    : m_state(std::make_shared<State>())
{
    m_state->request = std::move(request);
    m_state->handler = std::move(handler);
    m_state->decoders = std::move(decoders);
    m_state->failureText = std::move(failureText);
    m_state->note = std::move(note);
    // Detached: the worker holds the state, so no thread ever waits for the decoder.
    std::thread([state = m_state] { run(state); }).detach();
}

SegmentedRecognitionTask::~SegmentedRecognitionTask()
{
    cancel();
}

void SegmentedRecognitionTask::cancel()
{
    m_state->cancelled.store(true);
    m_state->request->wake();
}
