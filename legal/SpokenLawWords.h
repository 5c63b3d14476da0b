#pragma once

#include "text/TextHelpers.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <vector>

// The words of a dictation as the spoken law references read them, and the text put together
// again around what replaced some of them. Shared by the reference parser and the insert commands.
namespace SpokenLawReference::detail {

// A word of the text being read: views into that text and into its lowered copy, so that reading
// a dictation allocates nothing per word.
struct Word {
    QStringView raw;        // the white space before the word, then the word as dictated
    QStringView normalized; // its word key
};
using Tokens = std::vector<Word>;

// The words of a text, as Tokenizer::split has them.
class Words {
public:
    explicit Words(const QString &text)
    {
        // Latin-1 letters lower one for one, so their keys are views into one lowered copy; a word
        // with other characters gets a key of its own.
        m_lowered = QString(text.size(), Qt::Uninitialized);
        char16_t *at = reinterpret_cast<char16_t *>(m_lowered.data());
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            *at++ = u < 0x80 ? (u >= u'A' && u <= u'Z' ? char16_t(u + 0x20) : u)
                             : (u < 0x100 ? char16_t(QChar::toLower(u)) : u);
        }
        const QStringView view(text);
        const QList<WordSpan> spans = wordSpans(view);
        m_tokens.reserve(spans.size() + 1);
        qsizetype consumed = 0;
        for (const WordSpan &span : spans) {
            const QStringView word = view.sliced(span.wordStart, span.wordEnd - span.wordStart);
            const QStringView trimmed = trimWordKeyCharacters(word);
            const bool latin1 = std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.unicode() < 0x100; });
            QStringView key;
            if (latin1) {
                key = QStringView(m_lowered).sliced(trimmed.data() - view.data(), trimmed.size());
            } else {
                m_otherKeys.append(wordKey(word));
                key = m_otherKeys.back();
            }
            m_tokens.push_back(Word{view.sliced(span.gapStart, span.wordEnd - span.gapStart), key});
            consumed = span.wordEnd;
        }
        if (consumed < text.size())
            m_tokens.push_back(Word{view.sliced(consumed), QStringView()});
    }

    Words(const Words &) = delete;
    Words &operator=(const Words &) = delete;

    const Tokens &tokens() const { return m_tokens; }

private:
    QString m_lowered;
    QList<QString> m_otherKeys; // a moved QString keeps its characters where they are
    Tokens m_tokens;
};

// Tokenizer::join, one piece at a time: a piece without a word key that does not start with
// white space is set apart from the text before it.
class Joined {
public:
    explicit Joined(qsizetype capacity) { m_out.reserve(capacity); }

    // Tokens that follow each other in the text are copied as one run, not one append per word.
    void append(QStringView raw, bool keyless)
    {
        if (raw.isEmpty())
            return;
        if (keyless && !raw.front().isSpace() && !isEmpty() && !back().isSpace()) {
            flush();
            m_out.append(QLatin1Char(' '));
        }
        if (!m_run.isEmpty() && m_run.data() + m_run.size() == raw.data()) {
            m_run = QStringView(m_run.data(), m_run.size() + raw.size());
        } else {
            flush();
            m_run = raw;
        }
    }
    void append(const Word &word) { append(word.raw, word.normalized.isEmpty()); }
    void appendReplacement(const QString &text)
    {
        if (text.isEmpty())
            return;
        const bool blank = !text.front().isSpace() && !isEmpty() && !back().isSpace();
        flush();
        if (blank)
            m_out.append(QLatin1Char(' '));
        m_out.append(text);
    }

    QString take()
    {
        flush();
        return std::move(m_out);
    }

private:
    bool isEmpty() const { return m_out.isEmpty() && m_run.isEmpty(); }
    QChar back() const { return m_run.isEmpty() ? m_out.back() : m_run.back(); }
    void flush()
    {
        m_out.append(m_run);
        m_run = QStringView();
    }

    QString m_out;
    // Views into the text being read, which outlives this.
    QStringView m_run;
};

// The text that stands for the words from `first` to `last`; it joins as a word without a key.
QString replacement(const Word &first, const QString &body, const Word &last);

// Quick tests that decide whether a pass needs to read the text at all; they may say yes wrongly.
bool mayHoldParagraphMarker(QStringView text);
bool mayHoldInsertWord(QStringView text);

} // namespace SpokenLawReference::detail
