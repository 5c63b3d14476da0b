#include "platform/services/AnalyzerInputStream.h"

void AnalyzerInputStream::yield(AudioBufferCopy buffer)
{
    std::lock_guard lock(m_mutex);
    if (!m_finished)
        m_buffers.push_back(std::move(buffer));
}

void AnalyzerInputStream::finish()
{
    std::lock_guard lock(m_mutex);
    m_finished = true;
}

bool AnalyzerInputStream::isFinished() const
{
    std::lock_guard lock(m_mutex);
    return m_finished;
}

std::vector<AudioBufferCopy> AnalyzerInputStream::takeAll()
{
    std::lock_guard lock(m_mutex);
    std::vector<AudioBufferCopy> taken(std::make_move_iterator(m_buffers.begin()), std::make_move_iterator(m_buffers.end()));
    m_buffers.clear();
    return taken;
}
