#include "legal/SpokenLawNumberRuns.h"

#include "legal/GermanNumberWords.h"

namespace SpokenLawReference::detail {

qint64 NumberRuns::value(qsizetype t) const
{
    if (m_value[t] == kUnread) {
        const std::optional<qint64> parsed = GermanNumberWords::parseWord(m_tokens[t].normalized);
        m_value[t] = parsed ? *parsed : kNoNumber;
    }
    return m_value[t];
}

void NumberRuns::readRun(qsizetype t) const
{
    if (value(t) < 0) {
        m_known[t] = 1;
        m_runEnd[t] = t;
        return;
    }
    // A word read before is never inside an unread run: reading a run reads the word after it.
    qsizetype begin = t;
    while (begin > 0 && !m_known[begin - 1] && value(begin - 1) >= 0)
        --begin;
    const qsizetype n = qsizetype(m_tokens.size());
    qsizetype end = t;
    while (end < n && value(end) >= 0)
        ++end;
    m_sum[begin] = 0;
    m_large[begin] = 0;
    m_width[begin] = 0;
    for (qsizetype u = begin; u < end; ++u) {
        const qint64 v = m_value[u];
        m_sum[u + 1] = m_sum[u] + v;
        m_large[u + 1] = m_large[u] + (v >= 100 ? 1 : 0);
        m_width[u + 1] = m_width[u] + (v < 100 ? (v >= 10 ? 2 : 1) : 0);
        m_runEnd[u] = end;
        m_known[u] = 1;
    }
    if (end < n) {
        m_runEnd[end] = end;
        m_known[end] = 1;
    }
}

} // namespace SpokenLawReference::detail
