#include "legal/LegalXMLParser.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <atomic>
#include <limits>
#include <map>
#include <optional>
#include <string_view>

namespace {

// Documents that declare entities are refused; this bounds what the reader expands before it
// reports the declarations.
constexpr int kEntityExpansionLimit = 4096;
// Without entities no document yields more characters than it has bytes.
constexpr qsizetype kMaxCollectedCharacters = LegalXMLParser::kMaxDocumentSize;
// What the sections hold in all, each outline path counted for every section that shows it: a
// long heading over many small sections would otherwise multiply a small download.
constexpr qsizetype kMaxProducedCharacters = LegalXMLParser::kMaxDocumentSize;
// The portal's elements carry at most eight; the reader compares every attribute of an element
// with every other, so thousands of them take minutes.
constexpr qsizetype kMaxAttributesPerElement = 64;

// True when some start tag carries more attributes than the reader may compare. Comments, CDATA,
// instructions and declarations are stepped over so that their content counts for nothing.
bool hasCrowdedStartTag(std::string_view xml)
{
    const auto skipPast = [&xml](std::size_t from, std::string_view end) {
        const std::size_t at = xml.find(end, from);
        return at == std::string_view::npos ? xml.size() : at + end.size();
    };
    std::size_t at = 0;
    while ((at = xml.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = xml.substr(at);
        if (rest.starts_with("<!--")) {
            at = skipPast(at + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            at = skipPast(at + 9, "]]>");
        } else if (rest.starts_with("<?")) {
            at = skipPast(at + 2, "?>");
        } else if (rest.starts_with("<!") || rest.starts_with("</")) {
            at = skipPast(at + 2, ">");
        } else {
            qsizetype values = 0;
            ++at;
            while (at < xml.size() && xml[at] != '>' && xml[at] != '<') {
                const char c = xml[at];
                if (c == '"' || c == '\'') {
                    if (++values > kMaxAttributesPerElement)
                        return true;
                    at = skipPast(at + 1, std::string_view(&c, 1));
                } else {
                    ++at;
                }
            }
        }
    }
    return false;
}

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
// vanish, three or more line feeds become two; then the ends are trimmed. Fed piece by piece as
// the reader delivers the text, so a long text is held once, not copied for every step.
class TextNormaliser {
public:
    void clear()
    {
        m_out.clear();
        m_inBlankRun = false;
        m_skipBlank = false;
        m_feeds = 0;
    }

    void append(QStringView raw)
    {
        for (const QChar c : raw) {
            const bool blank = c == QLatin1Char(' ') || c == QLatin1Char('\t') || c.unicode() == 0xA0;
            if (blank) {
                if (!m_inBlankRun)
                    put(QLatin1Char(' '));
                m_inBlankRun = true;
            } else {
                put(c);
                m_inBlankRun = false;
            }
        }
    }

    QString take()
    {
        QString text = std::move(m_out).trimmed();
        clear();
        return text;
    }

private:
    void put(QChar c)
    {
        if (m_skipBlank) {
            m_skipBlank = false;
            if (c == QLatin1Char(' '))
                return;
        }
        if (c == QLatin1Char('\n')) {
            if (!m_out.isEmpty() && m_out.back() == QLatin1Char(' ') && m_feeds == 0)
                m_out.chop(1);
            if (++m_feeds <= 2)
                m_out.append(c);
            m_skipBlank = true;
            return;
        }
        m_feeds = 0;
        m_out.append(c);
    }

    QString m_out;
    bool m_inBlankRun = false;
    bool m_skipBlank = false;
    qsizetype m_feeds = 0;
};

QString separatorBefore(QStringView name)
{
    if (name == u"P")
        return QStringLiteral("\n\n");
    if (name == u"DT" || name == u"BR" || name == u"tr" || name == u"row")
        return QStringLiteral("\n");
    // A list item's text follows its number ("1. durch …"), not glued to it.
    if (name == u"DD")
        return QStringLiteral(" ");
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
    Collector(const QList<SectionRange> &ranges, const std::atomic<bool> *stop) : m_priorityRanges(ranges), m_stop(stop) {}

    void checkStop() const
    {
        if (m_stop && m_stop->load(std::memory_order_relaxed))
            throw LegalXMLParser::ParseError(QStringLiteral("Das Lesen wurde abgebrochen."));
    }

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
            collect(m_text, separatorBefore(name));
        }
        m_path.append(name.toString());
    }

    void characters(QStringView data)
    {
        if (m_path.isEmpty())
            return;
        if (m_inText) {
            collect(m_text, data);
            return;
        }
        if (!m_inMetadata)
            return;
        if (QString *field = metadataField(m_path.back()))
            collect(*field, data);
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
    template <typename Target>
    void collect(Target &target, QStringView data)
    {
        m_collected += data.size();
        if (m_collected > kMaxCollectedCharacters)
            throw LegalXMLParser::ParseError(QStringLiteral("Das Dokument enthält zu viel Text."));
        target.append(data);
    }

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
            m_sectionPath.reset();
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
        const QString text = m_text.take();
        if (text.isEmpty())
            return;
        LegalSection section;
        section.id = digits + suffix;
        section.number = decimalValue(digits);
        section.suffix = suffix;
        section.label = label;
        section.title = m_titel.trimmed();
        section.path = sectionPath();
        section.text = text;
        m_produced += section.label.size() + section.title.size() + section.path.size() + section.text.size();
        if (m_produced > kMaxProducedCharacters)
            throw LegalXMLParser::ParseError(QStringLiteral("Das Dokument ergibt zu viel Text."));
        section.priority = std::any_of(m_priorityRanges.begin(), m_priorityRanges.end(),
                                       [&section](const SectionRange &range) { return range.contains(section.number); });
        m_result.sections.append(std::move(section));
    }

    // Joined once per outline position; the sections under it share the one string.
    const QString &sectionPath()
    {
        if (!m_sectionPath) {
            QStringList levels;
            for (const auto &[level, entry] : m_hierarchy)
                levels.append(entry);
            m_sectionPath = levels.join(QStringLiteral(" / "));
        }
        return *m_sectionPath;
    }

    const QList<SectionRange> &m_priorityRanges;
    const std::atomic<bool> *m_stop;
    LegalXMLParser::Result m_result;
    std::map<int, QString> m_hierarchy;
    std::optional<QString> m_sectionPath;
    qsizetype m_produced = 0;
    QStringList m_path;
    TextNormaliser m_text;
    qsizetype m_collected = 0;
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

LegalXMLParser::Result LegalXMLParser::parse(const QByteArray &xml, const QList<SectionRange> &priorityRanges,
                                             const std::atomic<bool> *stop)
{
    if (xml.size() > kMaxDocumentSize)
        throw ParseError(QStringLiteral("Das Dokument ist größer als %1 MB.").arg(kMaxDocumentSize / (1024 * 1024)));
    if (hasCrowdedStartTag(std::string_view(xml.constData(), std::size_t(xml.size()))))
        throw ParseError(QStringLiteral("Ein Element trägt mehr als %1 Attribute.").arg(kMaxAttributesPerElement));
    Collector collector(priorityRanges, stop);
    QXmlStreamReader reader;
    reader.setNamespaceProcessing(false);
    reader.setEntityExpansionLimit(kEntityExpansionLimit);
    // All at once: given in pieces, the reader reads a CDATA section, comment or instruction that
    // spans them again from its start with every piece.
    reader.addData(xml);
    while (true) {
        collector.checkStop();
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (reader.hasError())
            break;
        switch (token) {
        case QXmlStreamReader::DTD:
            // The portal's documents declare none; an internal entity may be referenced without limit.
            if (!reader.entityDeclarations().isEmpty() || reader.text().contains(u"<!ENTITY"))
                throw ParseError(QStringLiteral("Das Dokument deklariert Entitäten."));
            break;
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
        if (token == QXmlStreamReader::EndDocument)
            break;
    }
    if (reader.hasError()) {
        const QString message = reader.errorString();
        throw ParseError(message.isEmpty() ? QStringLiteral("unbekannt") : message);
    }
    return collector.take();
}
