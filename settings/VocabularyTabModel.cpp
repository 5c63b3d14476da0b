#include "settings/VocabularyTabModel.h"

#include "app/AppSettings.h"
#include "base/DiagnosticsLog.h"
#include "base/Graphemes.h"
#include "base/LogCategory.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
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

QString countsNote(int totalTerms, int contextualCandidates, TranscriptionEngine engine)
{
    const QString counts = QString::number(totalTerms) + QStringLiteral(" Begriffe wurden aus den Gesetzestexten extrahiert, ")
                           + QStringLiteral("davon ") + QString::number(contextualCandidates)
                           + QStringLiteral(" betreuungsrechtliche Komposita. ");
    if (engine == TranscriptionEngine::speechAnalyzer)
        return counts
               + QStringLiteral("Whisper bekommt die Begriffe als Vorgabe für die Erkennung, so viele, wie die Vorgabe ")
               + QStringLiteral("fasst (224 Tokens); ohne Whisper-Modell für die Diktiersprache erkennt PocketSphinx ")
               + QStringLiteral("mit festem Wortschatz. Eigene Begriffe stehen immer vorn.");
    return counts + QStringLiteral("Der Wortschatz von PocketSphinx ist fest: Begriffe, die sein Wörterbuch nicht ")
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
    QStringList found;
    const auto take = [&found](QStringView field) {
        const QString term = trimmedBy(trimmedBy(field.toString(), isBlank), isQuoteOrMark);
        const int length = Graphemes::count(term);
        if (length >= shortestTerm && length <= longestTerm)
            found << term;
    };
    // Lines at every line break, fields at the separators: both end a field, and a list far
    // beyond what the dictionary takes is read only as far as the candidates reach.
    qsizetype fieldStart = 0;
    for (qsizetype i = 0; i < text.size() && found.size() < maximumCandidates; ++i) {
        switch (text.at(i).unicode()) {
        case u'\n': case u'\v': case u'\f': case u'\r': case 0x0085: case 0x2028: case 0x2029:
        case u',': case u';': case u'\t':
            if (i > fieldStart)
                take(QStringView(text).sliced(fieldStart, i - fieldStart));
            fieldStart = i + 1;
            break;
        default:
            break;
        }
    }
    if (fieldStart < text.size() && found.size() < maximumCandidates)
        take(QStringView(text).sliced(fieldStart));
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

QString notReadable(const QString &path)
{
    return QStringLiteral("Die Datei „") + QFileInfo(path).fileName()
        + QStringLiteral("“ lässt sich nicht als Namensliste lesen.");
}

QString tooLarge(const QString &path, std::optional<qint64> bytes)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const qint64 limitMegabytes = largestListBytes / (1024 * 1024);
    const QString size = bytes ? german.toString(double(*bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB; höchstens ")
                               : QStringLiteral("mehr als ");
    return QStringLiteral("Die Datei „") + QFileInfo(path).fileName() + QStringLiteral("“ ist zu groß für eine Namensliste (")
        + size + QString::number(limitMegabytes) + QStringLiteral(" MB). Teilen Sie die Liste auf und importieren Sie die Teile.");
}

std::variant<QStringList, QString> readTerms(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return notReadable(path);
    // The size of the open file, then a read held to the limit: a pipe or a device states none.
    if (file.size() > largestListBytes)
        return tooLarge(path, file.size());
    const QByteArray bytes = file.read(largestListBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return notReadable(path);
    if (bytes.size() > largestListBytes)
        return tooLarge(path, std::nullopt);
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

std::variant<AppSettings::AddedTerms, QString> importFile(AppSettings &settings, const QString &path)
{
    std::variant<QStringList, QString> found = readTerms(path);
    if (const QString *reason = std::get_if<QString>(&found))
        return *reason;
    return addTerms(settings, std::get<QStringList>(found), path);
}

} // namespace VocabularyTabModel
