#include "platform/services/SpeechAudioBufferRecognitionRequest.h"

void SpeechAudioBufferRecognitionRequest::append(const AudioBuffer &buffer)
{
    // Copy before taking the lock: the consumer never waits on our allocation.
    AudioBufferCopy copy(buffer);
    {
        std::lock_guard lock(m_mutex);
        if (m_ended)
            return;
        m_appendedFrames += copy.frameLength();
        m_queue.push_back(std::move(copy));
    }
    m_wakeUp.notify_one();
}

void SpeechAudioBufferRecognitionRequest::endAudio()
{
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
    }
    m_wakeUp.notify_all();
}

bool SpeechAudioBufferRecognitionRequest::takeAudio(std::deque<AudioBufferCopy> &out,
                                                   std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    if (m_queue.empty() && !m_ended && !m_wakeRequested)
        m_wakeUp.wait_for(lock, timeout, [this] { return !m_queue.empty() || m_ended || m_wakeRequested; });
    m_wakeRequested = false;
    while (!m_queue.empty()) {
        out.push_back(std::move(m_queue.front()));
        m_queue.pop_front();
    }
    return m_ended;
}

void SpeechAudioBufferRecognitionRequest::wake()
{
    {
        std::lock_guard lock(m_mutex);
        m_wakeRequested = true;
    }
    m_wakeUp.notify_all();
}

bool SpeechAudioBufferRecognitionRequest::isAudioEnded() const
{
    std::lock_guard lock(m_mutex);
    return m_ended;
}

std::uint64_t SpeechAudioBufferRecognitionRequest::appendedFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_appendedFrames;
}
