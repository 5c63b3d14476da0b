#pragma once

#include "platform/core/AudioBufferCopy.h"

#include <deque>
#include <mutex>
#include <vector>

// The unbounded stream of audio an analyzer reads: written from the capture thread (or the
// set-up's hand-over), read by the analyzer. Writing never waits for the reader.
class AnalyzerInputStream {
public:
    // Ignored once the stream is finished.
    void yield(AudioBufferCopy buffer);
    // End of input.
    void finish();
    bool isFinished() const;

    // Reader side: everything written since the last call, in order.
    std::vector<AudioBufferCopy> takeAll();

private:
    mutable std::mutex m_mutex;
    std::deque<AudioBufferCopy> m_buffers;
    bool m_finished = false;
};
