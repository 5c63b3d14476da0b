#pragma once

#include "legal/SpokenLawWords.h"

#include <QString>

#include <limits>
#include <optional>
#include <vector>

namespace SpokenLawReference::detail {

// The number words of one tokenised text, each read at most once and only where a reader asks:
// the first question about a word reads the whole run of number words around it. A run can then
// be read from any of its words in constant time (or in its own length where digits are written
// out), so a long dictation of figures stays linear. The prefix sums start again at every run; a
// question always stays inside one run.
class NumberRuns {
    // Sums of many words' values pass 2^63 long before they pass this.
    __extension__ typedef __int128 Wide;
    static constexpr qint64 kUnread = -2;
    static constexpr qint64 kNoNumber = -1;

public:
    explicit NumberRuns(const Tokens &tokens)
        : m_tokens(tokens)
        , m_value(tokens.size(), kUnread)
        , m_runEnd(tokens.size() + 1, 0)
        , m_sum(tokens.size() + 1, 0)
        , m_large(tokens.size() + 1, 0)
        , m_width(tokens.size() + 1, 0)
        , m_known(tokens.size() + 1, 0)
    {
        const qsizetype n = qsizetype(tokens.size());
        m_runEnd[n] = n;
        m_known[n] = 1;
    }

    bool isNumberWord(qsizetype t) const
    {
        read(t);
        return m_value[t] >= 0;
    }
    // The first token at or after t that is no number word.
    qsizetype runEnd(qsizetype t) const
    {
        read(t);
        return m_runEnd[t];
    }
    // How many characters digits(begin, end) has when no word is worth 100 or more.
    qsizetype writtenWidth(qsizetype begin, qsizetype end) const
    {
        read(begin);
        return m_width[end] - m_width[begin];
    }
    bool hasLargeValue(qsizetype begin, qsizetype end) const
    {
        read(begin);
        return m_large[end] > m_large[begin];
    }

    // GermanNumberWords::digits of the number words [begin, end), all in one run.
    std::optional<QString> digits(qsizetype begin, qsizetype end) const
    {
        if (begin >= end)
            return std::nullopt;
        if (hasLargeValue(begin, end)) {
            const Wide sum = m_sum[end] - m_sum[begin];
            if (sum > std::numeric_limits<qint64>::max())
                return std::nullopt;
            return QString::number(qint64(sum));
        }
        QString joined;
        joined.reserve(writtenWidth(begin, end));
        for (qsizetype t = begin; t < end; ++t)
            joined += QString::number(m_value[t]);
        return joined;
    }

private:
    qint64 value(qsizetype t) const;
    void read(qsizetype t) const
    {
        if (!m_known[t])
            readRun(t);
    }
    // Reads the run of number words around t, or marks t as none.
    void readRun(qsizetype t) const;

    const Tokens &m_tokens;
    mutable std::vector<qint64> m_value; // kUnread, kNoNumber or the value
    mutable std::vector<qsizetype> m_runEnd;
    mutable std::vector<Wide> m_sum;        // prefix sums of the values, from the start of the run
    mutable std::vector<qsizetype> m_large; // prefix counts of values of 100 or more
    mutable std::vector<qsizetype> m_width; // prefix sums of the written widths of values below 100
    mutable std::vector<char> m_known;      // runEnd and the prefix sums are set
};


} // namespace SpokenLawReference::detail
