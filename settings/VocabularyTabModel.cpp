#include "settings/VocabularyTabModel.h"

#include "app/AppSettings.h"
#include "base/DiagnosticsLog.h"
#include "base/Graphemes.h"
#include "base/LogCategory.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace VocabularyTabModel {

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool isQuoteOrMark(QChar c)
{
    return c == QLatin1Char('"') || c == QChar(0xFEFF);
}

QString trimmedBy(const QString &text, bool (*strip)(QChar))
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && strip(text[start]))
        ++start;
    while (end > start && strip(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

} // namespace

QString countsNote(int totalTerms, int contextualCandidates)
{
    return QString::number(totalTerms) + QStringLiteral(" Begriffe wurden aus den Gesetzestexten extrahiert, ")
           + QStringLiteral("davon ") + QString::number(contextualCandidates)
           + QStringLiteral(" betreuungsrechtliche Komposita. ")
           + QStringLiteral("Unter Linux ist der Wortschatz des Erkenners fest: Begriffe, die sein Wörterbuch nicht ")
           + QStringLiteral("kennt, bleiben unberücksichtigt und werden nur im Protokoll gezählt. Gekappt wird ")
           + QStringLiteral("trotzdem; eigene Begriffe stehen immer vorn.");
}

QString dictionaryCount(qsizetype entries)
{
    return QString::number(entries) + QStringLiteral(" eigene Begriffe");
}

bool canAdd(const QString &typed)
{
    return !trimmedBy(typed, isBlank).isEmpty();
}

QString decode(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

QStringList terms(const QString &text)
{
    static const QRegularExpression lineBreaks(QStringLiteral("\r\n|[\n\v\f\r\u0085\u2028\u2029]"));
    static const QRegularExpression separators(QStringLiteral("[,;\t]"));
    QStringList found;
    // Line by line, so that a list far beyond what the dictionary takes is not cut up whole.
    qsizetype start = 0;
    while (start <= text.size() && found.size() < maximumCandidates) {
        const QRegularExpressionMatch lineBreak = lineBreaks.match(text, start);
        const qsizetype end = lineBreak.hasMatch() ? lineBreak.capturedStart() : text.size();
        const QString line = text.mid(start, end - start);
        start = lineBreak.hasMatch() ? lineBreak.capturedEnd() : text.size() + 1;
        for (const QString &field : line.split(separators, Qt::SkipEmptyParts)) {
            const QString term = trimmedBy(trimmedBy(field, isBlank), isQuoteOrMark);
            const int length = Graphemes::count(term);
            if (length >= shortestTerm && length <= longestTerm && found.size() < maximumCandidates)
                found << term;
        }
    }
    return found;
}

QString dictionaryFull()
{
    return QStringLiteral("Das eigene Wörterbuch ist voll: Es fasst höchstens ") + QString::number(AppSettings::maximumUserTerms)
        + QStringLiteral(" Begriffe. Entfernen Sie Begriffe, die Sie nicht mehr brauchen, bevor Sie weitere hinzufügen.");
}

QString importCut(int added)
{
    return QString::number(added) + QStringLiteral(" Begriffe übernommen; weitere nicht, denn das eigene Wörterbuch fasst höchstens ")
        + QString::number(AppSettings::maximumUserTerms)
        + QStringLiteral(" Begriffe. Entfernen Sie Begriffe, die Sie nicht mehr brauchen, und importieren Sie die Liste erneut.");
}

std::optional<QStringList> readTerms(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return terms(decode(bytes));
}

AppSettings::AddedTerms addTerms(AppSettings &settings, const QStringList &terms, const QString &path)
{
    const AppSettings::AddedTerms result = settings.addUserTerms(terms);
    DiagnosticsLog::note(LogCategory::vocab, QString::number(result.added) + QStringLiteral(" Begriffe aus ")
                                                      + QFileInfo(path).fileName() + QStringLiteral(" übernommen."));
    if (result.refused > 0)
        DiagnosticsLog::note(LogCategory::vocab, QStringLiteral("Wörterbuch voll (höchstens ")
                                                          + QString::number(AppSettings::maximumUserTerms)
                                                          + QStringLiteral(" Begriffe): ") + QString::number(result.refused)
                                                          + QStringLiteral(" weitere nicht übernommen."));
    return result;
}

std::optional<AppSettings::AddedTerms> importFile(AppSettings &settings, const QString &path)
{
    const std::optional<QStringList> found = readTerms(path);
    if (!found)
        return std::nullopt;
    return addTerms(settings, *found, path);
}

} // namespace VocabularyTabModel
