#pragma once

#include "platform/core/AudioBuffer.h"
#include "platform/core/AudioBufferCopy.h"

#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

enum class SpeechTaskHint { unspecified, dictation, search, confirmation };

// A live audio request for a recognizer: options set before the task starts, then audio appended
// from the capture thread and taken by the recognizer's worker. Safe to use from any thread.
class SpeechAudioBufferRecognitionRequest {
public:
    // Options, set on the main thread before the request is handed to a recognizer.
    bool shouldReportPartialResults = true;
    SpeechTaskHint taskHint = SpeechTaskHint::unspecified;
    bool requiresOnDeviceRecognition = false;
    bool addsPunctuation = false;
    QStringList contextualStrings;

    // Copies the buffer into the queue; a buffer after endAudio() is ignored. Holds the lock only
    // for the queue operation, so the capture thread never waits for the recognizer.
    void append(const AudioBuffer &buffer);
    void endAudio();

    // Consumer side. Moves the queued audio into `out` and reports whether the audio has ended;
    // waits up to `timeout` when nothing is queued and the audio is still open.
    bool takeAudio(std::deque<AudioBufferCopy> &out, std::chrono::milliseconds timeout);
    // Wakes a consumer waiting in takeAudio() (for cancellation).
    void wake();

    bool isAudioEnded() const;
    // Frames appended so far, over all buffers (for tests and logs).
    std::uint64_t appendedFrames() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_wakeUp;
    std::deque<AudioBufferCopy> m_queue;
    bool m_ended = false;
    bool m_wakeRequested = false;
    std::uint64_t m_appendedFrames = 0;
};
