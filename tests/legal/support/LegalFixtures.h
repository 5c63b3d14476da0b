#pragma once

#include "base/DiagnosticsLog.h"
#include "legal/LegalCorpusFile.h"
#include "legal/LegalCorpusFormat.h"
#include "support/LogReader.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <initializer_list>

// Small corpora for tests, written as real corpus files.
namespace LegalFixtures {

inline LegalSection section(const QString &id, const QString &title = {}, const QString &text = QStringLiteral("Text"))
{
    LegalSection s;
    s.id = id;
    qsizetype digits = 0;
    while (digits < id.size() && id[digits].isDigit())
        ++digits;
    s.number = id.left(digits).toLongLong();
    s.suffix = id.mid(digits);
    s.label = QStringLiteral("§ ") + id;
    s.title = title;
    s.text = text;
    return s;
}

inline LegalLaw law(const QString &abbr, std::initializer_list<LegalSection> sections)
{
    LegalLaw l;
    l.abbr = abbr;
    l.name = abbr + QStringLiteral(" lang");
    l.tier = 1;
    l.slug = abbr.toLower();
    l.stand = QStringLiteral("Stand von ") + abbr;
    l.builddate = QStringLiteral("20240131235959");
    l.source = QStringLiteral("https://example.invalid/") + l.slug + QStringLiteral("/xml.zip");
    l.sections = sections;
    return l;
}

inline QByteArray fileBytes(const LegalCorpusFile &corpus)
{
    return LegalCorpusFormat::deflate(corpus.encode()).value();
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
        file.commit();
    }
}

inline void writeCorpus(const QString &path, const LegalCorpusFile &corpus)
{
    writeFile(path, fileBytes(corpus));
}

// The log's text written since the last clearLog().
inline QString logText()
{
    return LogReader::text();
}

inline void clearLog()
{
    LogReader::clear();
}

inline qsizetype countOf(const QString &haystack, const QString &needle)
{
    return haystack.count(needle);
}

} // namespace LegalFixtures
