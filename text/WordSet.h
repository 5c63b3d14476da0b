#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <initializer_list>

// A fixed set of short words for the per-word lookups of the text passes. Qt's string hash is
// seeded and costs far more than the lookup itself; a fixed table with a plain FNV hash over the
// UTF-16 units is built once and then only read, so it is safe to share between threads.
class WordSet {
public:
    WordSet() { build(); }
    WordSet(std::initializer_list<const char16_t *> words)
    {
        for (const char16_t *w : words)
            m_words.append(QString::fromUtf16(w));
        build();
    }
    explicit WordSet(const QList<QString> &words) : m_words(words) { build(); }

    bool contains(QStringView word) const
    {
        if (word.isEmpty() || word.size() > m_longest || !mayHold(word))
            return false;
        for (quint32 slot = hash(word) & m_mask;; slot = (slot + 1) & m_mask) {
            const int index = m_slots[slot];
            if (index < 0)
                return false;
            if (m_words[index] == word)
                return true;
        }
    }

    // The index of the word in the list the set was made from, or -1.
    int indexOf(QStringView word) const
    {
        if (word.isEmpty() || word.size() > m_longest || !mayHold(word))
            return -1;
        for (quint32 slot = hash(word) & m_mask;; slot = (slot + 1) & m_mask) {
            const int index = m_slots[slot];
            if (index < 0 || m_words[index] == word)
                return index;
        }
    }

    // The same lookup for a word in any letter case, as wordKey would lower it: Latin-1 letters are
    // lowered in a small buffer, anything else goes through QString::toLower.
    bool containsLowered(QStringView word) const
    {
        // Lowering never shortens a word.
        if (word.isEmpty() || word.size() > m_longest)
            return false;
        char16_t buffer[64];
        if (word.size() > 64)
            return contains(word.toString().toLower());
        for (qsizetype i = 0; i < word.size(); ++i) {
            const char16_t c = word[i].unicode();
            if (c < 0x80)
                buffer[i] = c >= u'A' && c <= u'Z' ? char16_t(c + 0x20) : c;
            else if (c < 0x100)
                buffer[i] = QChar::toLower(c);
            else
                return contains(word.toString().toLower());
        }
        return contains(QStringView(buffer, word.size()));
    }

private:
    // Most words asked about are in no set: an ASCII first letter and a length that no word of the
    // set has together turn them away before the hash.
    bool mayHold(QStringView word) const
    {
        const char16_t first = word.front().unicode();
        if (first >= 0x80 || word.size() >= 64)
            return true;
        return (m_lengthsByFirst[first] >> word.size()) & 1u;
    }

    static quint32 hash(QStringView word)
    {
        quint32 h = 2166136261u;
        for (QChar c : word)
            h = (h ^ c.unicode()) * 16777619u;
        return h;
    }

    void build()
    {
        quint32 size = 16;
        while (size < quint32(m_words.size()) * 4)
            size *= 2;
        m_mask = size - 1;
        m_slots = QList<int>(qsizetype(size), -1);
        for (quint64 &lengths : m_lengthsByFirst)
            lengths = 0;
        for (int i = 0; i < int(m_words.size()); ++i) {
            const QString &w = m_words[i];
            m_longest = std::max(m_longest, w.size());
            if (!w.isEmpty() && w.front().unicode() < 0x80 && w.size() < 64)
                m_lengthsByFirst[w.front().unicode()] |= quint64(1) << w.size();
            quint32 slot = hash(w) & m_mask;
            while (m_slots[slot] >= 0) {
                if (m_words[m_slots[slot]] == w)
                    break;
                slot = (slot + 1) & m_mask;
            }
            if (m_slots[slot] < 0)
                m_slots[slot] = i;
        }
    }

    QList<QString> m_words;
    QList<int> m_slots;
    quint32 m_mask = 0;
    qsizetype m_longest = 0;
    quint64 m_lengthsByFirst[0x80] = {};
};
