#pragma once

#include "platform/core/NoteSink.h"
#include "platform/linux/pocketsphinx/PocketSphinxUtteranceDecoder.h"
#include "platform/services/SpeechRecognizer.h"

#include <chrono>
#include <functional>
#include <memory>

// A recognition on a worker thread of its own that cuts the audio into utterances at the pauses
// the decoder hears, so that ending the audio only closes the last stretch: closing one utterance
// of many minutes takes tens of seconds. The results carry the texts of all utterances joined.
//
// Neither cancel() nor dropping the task waits for the worker: the worker owns what it uses and
// finishes (closing its open utterance, returning the decoder) on its own.
class SegmentedRecognitionTask final : public SpeechRecognitionTask {
public:
    // Speech without a pause for this long is closed anyway, so that no stretch grows without
    // bound (a noisy room can keep the voice-activity detection on).
    static constexpr std::chrono::seconds longestUtterance{45};
    // The decoder is handed audio in stretches of at least this much, not buffer by buffer: woken
    // for every 10 ms buffer of the microphone it found its models evicted from the processor's
    // caches each time and spent several times the processor time of decoding in one go. A pause
    // is heard, and a partial text given, at most this much later.
    static constexpr std::chrono::milliseconds decodeBatch{200};

    SegmentedRecognitionTask(std::shared_ptr<SpeechAudioBufferRecognitionRequest> request, SpeechRecognitionHandler handler,
                             UtteranceDecoderSource decoders, QString failureText, NoteSink note = {});
    ~SegmentedRecognitionTask() override;
    SegmentedRecognitionTask(const SegmentedRecognitionTask &) = delete;
    SegmentedRecognitionTask &operator=(const SegmentedRecognitionTask &) = delete;

    void cancel() override;

    struct State;

private:
    std::shared_ptr<State> m_state;
};
