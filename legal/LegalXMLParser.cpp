#include "legal/LegalXMLParser.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <limits>
#include <map>

namespace {

// Internal entities of a document's own DTD are expanded up to this many characters in total.
constexpr int kEntityExpansionLimit = 4096;

const QRegularExpression &numberPattern()
{
    // Compiled inside the guarded initialisation, so parsers on other threads only ever read it.
    static const QRegularExpression pattern = [] {
        QRegularExpression built(QStringLiteral("^§+\\s*(\\d+)([a-z]*)"),
                                 QRegularExpression::CaseInsensitiveOption
                                     | QRegularExpression::UseUnicodePropertiesOption);
        built.optimize();
        return built;
    }();
    return pattern;
}

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x85: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

// Trims white space but not line breaks.
QString trimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].isSpace() && !isLineBreak(text[begin]))
        ++begin;
    while (end > begin && text[end - 1].isSpace() && !isLineBreak(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// No-break spaces become blanks, runs of blanks and tabs one blank, blanks around a line feed
// vanish, three or more line feeds become two; then the ends are trimmed.
QString normaliseText(const QString &raw)
{
    QString spaced;
    spaced.reserve(raw.size());
    bool inRun = false;
    for (const QChar c : raw) {
        const bool blank = c == QLatin1Char(' ') || c == QLatin1Char('\t') || c.unicode() == 0xA0;
        if (blank) {
            if (!inRun)
                spaced.append(QLatin1Char(' '));
            inRun = true;
        } else {
            spaced.append(c);
            inRun = false;
        }
    }
    QString out;
    out.reserve(spaced.size());
    qsizetype feeds = 0;
    for (qsizetype i = 0; i < spaced.size(); ++i) {
        const QChar c = spaced[i];
        if (c == QLatin1Char('\n')) {
            if (!out.isEmpty() && out.back() == QLatin1Char(' ') && feeds == 0)
                out.chop(1);
            if (++feeds <= 2)
                out.append(c);
            if (i + 1 < spaced.size() && spaced[i + 1] == QLatin1Char(' '))
                ++i;
            continue;
        }
        feeds = 0;
        out.append(c);
    }
    return out.trimmed();
}

QString separatorBefore(QStringView name)
{
    if (name == u"P")
        return QStringLiteral("\n\n");
    if (name == u"DT" || name == u"BR" || name == u"tr" || name == u"row")
        return QStringLiteral("\n");
    if (name == u"td" || name == u"entry")
        return QStringLiteral("\t");
    return {};
}

qint64 decimalValue(const QString &digits)
{
    qint64 value = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        const int digit = c.unicode() - '0';
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return value;
}

class Collector {
public:
    explicit Collector(const QList<SectionRange> &ranges) : m_priorityRanges(ranges) {}

    void startElement(QStringView name, const QXmlStreamAttributes &attributes)
    {
        if (name == u"norm") {
            if (m_isFirstNorm && attributes.hasAttribute(QStringLiteral("builddate")))
                m_result.builddate = attributes.value(QStringLiteral("builddate")).toString();
            m_enbez.clear();
            m_titel.clear();
            m_gliederungskennzahl.clear();
            m_gliederungsbez.clear();
            m_gliederungstitel.clear();
            m_text.clear();
        } else if (name == u"metadaten") {
            m_inMetadata = true;
        } else if (name == u"text") {
            m_inText = true;
            m_text.clear();
        } else if (name == u"standangabe") {
            m_standtyp.clear();
            m_standkommentar.clear();
        } else if (m_inText) {
            m_text.append(separatorBefore(name));
        }
        m_path.append(name.toString());
    }

    void characters(QStringView data)
    {
        if (m_path.isEmpty())
            return;
        if (m_inText) {
            m_text.append(data);
            return;
        }
        if (!m_inMetadata)
            return;
        if (QString *field = metadataField(m_path.back()))
            field->append(data);
    }

    void endElement(QStringView name)
    {
        if (!m_path.isEmpty())
            m_path.removeLast();
        if (name == u"metadaten") {
            m_inMetadata = false;
        } else if (name == u"text") {
            m_inText = false;
        } else if (name == u"standangabe") {
            if (trimBlanks(m_standtyp) == u"Stand" && m_result.stand.isEmpty())
                m_result.stand = m_standkommentar.trimmed();
        } else if (name == u"norm") {
            finishNorm();
            m_isFirstNorm = false;
            m_sawLangue = true;
        }
    }

    LegalXMLParser::Result take() { return std::move(m_result); }

private:

    QString *metadataField(const QString &element)
    {
        if (element == u"langue")
            return m_sawLangue ? nullptr : &m_result.name;
        if (element == u"enbez")
            return &m_enbez;
        if (element == u"titel")
            return &m_titel;
        if (element == u"standtyp")
            return &m_standtyp;
        if (element == u"standkommentar")
            return &m_standkommentar;
        if (element == u"gliederungskennzahl")
            return &m_gliederungskennzahl;
        if (element == u"gliederungsbez")
            return &m_gliederungsbez;
        if (element == u"gliederungstitel")
            return &m_gliederungstitel;
        return nullptr;
    }

    void finishNorm()
    {
        const QString code = trimBlanks(m_gliederungskennzahl);
        if (!code.isEmpty()) {
            const int level = int(code.size() / 3);
            QStringList parts;
            for (const QString &part : {m_gliederungsbez.trimmed(), m_gliederungstitel.trimmed()}) {
                if (!part.isEmpty())
                    parts.append(part);
            }
            m_hierarchy[level] = parts.join(QStringLiteral(" – "));
            m_hierarchy.erase(m_hierarchy.upper_bound(level), m_hierarchy.end());
            return;
        }
        const QString label = m_enbez.trimmed();
        const QRegularExpression &pattern = numberPattern();
        if (!pattern.isValid())
            return;
        const QRegularExpressionMatch match = pattern.match(label);
        if (!match.hasMatch())
            return;
        const QString digits = match.captured(1);
        const QString suffix = match.captured(2).toLower();
        const QString text = normaliseText(m_text);
        if (text.isEmpty())
            return;
        LegalSection section;
        section.id = digits + suffix;
        section.number = decimalValue(digits);
        section.suffix = suffix;
        section.label = label;
        section.title = m_titel.trimmed();
        QStringList levels;
        for (const auto &[level, entry] : m_hierarchy)
            levels.append(entry);
        section.path = levels.join(QStringLiteral(" / "));
        section.text = text;
        section.priority = std::any_of(m_priorityRanges.begin(), m_priorityRanges.end(),
                                       [&section](const SectionRange &range) { return range.contains(section.number); });
        m_result.sections.append(std::move(section));
    }

    const QList<SectionRange> &m_priorityRanges;
    LegalXMLParser::Result m_result;
    std::map<int, QString> m_hierarchy;
    QStringList m_path;
    QString m_text;
    bool m_inText = false;
    bool m_inMetadata = false;
    QString m_enbez, m_titel, m_standtyp, m_standkommentar;
    QString m_gliederungskennzahl, m_gliederungsbez, m_gliederungstitel;
    bool m_isFirstNorm = true;
    bool m_sawLangue = false;
};

} // namespace

QString LegalXMLParser::ParseError::errorDescription() const
{
    return QStringLiteral("Gesetzestext nicht lesbar: ") + m_message;
}

LegalXMLParser::Result LegalXMLParser::parse(const QByteArray &xml, const QList<SectionRange> &priorityRanges)
{
    Collector collector(priorityRanges);
    QXmlStreamReader reader(xml);
    reader.setNamespaceProcessing(false);
    reader.setEntityExpansionLimit(kEntityExpansionLimit);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            collector.startElement(reader.qualifiedName(), reader.attributes());
            break;
        case QXmlStreamReader::EndElement:
            collector.endElement(reader.qualifiedName());
            break;
        case QXmlStreamReader::Characters:
            if (!reader.isCDATA())
                collector.characters(reader.text());
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        const QString message = reader.errorString();
        throw ParseError(message.isEmpty() ? QStringLiteral("unbekannt") : message);
    }
    return collector.take();
}
