#include "platform/core/UpdateFeed.h"

#include <QRegularExpression>
#include <QVersionNumber>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace UpdateFeed {

namespace {

QString unreadable(const QString &why)
{
    return QStringLiteral("Die Liste der Fassungen ist nicht lesbar: ") + why;
}

const QString kPublicationFormat = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'");

QString shown(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("dd.MM.yyyy, HH:mm")) + QStringLiteral(" UTC");
}

// Written as it was read: an address's characters that a later reading would encode (a "#" in
// the fragment) are encoded at once, so the item reads back the same.
QUrl archiveAddress(const QString &text)
{
    const QUrl read(text, QUrl::StrictMode);
    return read.isValid() ? QUrl(read.toString(QUrl::FullyEncoded), QUrl::StrictMode) : read;
}

} // namespace

std::variant<std::vector<UpdateFeedItem>, QString> parse(const QByteArray &xml)
{
    if (xml.size() > maximumBytes)
        return unreadable(QStringLiteral("sie ist zu groß."));
    if (xml.trimmed().isEmpty())
        return unreadable(QStringLiteral("sie ist leer."));
    QXmlStreamReader reader(xml);
    // Declared entities are never expanded: a feed with a document type is refused outright.
    reader.setNamespaceProcessing(true);
    std::vector<UpdateFeedItem> items;
    std::optional<UpdateFeedItem> current;
    bool sawRss = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return unreadable(QStringLiteral("sie enthält eine Dokumenttyp-Angabe."));
        if (token == QXmlStreamReader::StartElement) {
            const auto name = reader.name();
            const bool ours = reader.namespaceUri() == feedNamespace;
            if (!sawRss) {
                if (name != u"rss")
                    return unreadable(QStringLiteral("sie ist kein RSS-Feed."));
                sawRss = true;
            } else if (name == u"item" && !ours) {
                current = UpdateFeedItem{};
            } else if (current && ours && name == u"version") {
                current->item.version = reader.readElementText().trimmed();
            } else if (current && ours && name == u"build") {
                current->item.buildNumber = reader.readElementText().trimmed();
            } else if (current && ours && name == u"displayVersion") {
                current->item.displayVersion = reader.readElementText().trimmed();
            } else if (current && ours && name == u"published") {
                current->published = readPublication(reader.readElementText().trimmed());
            } else if (current && !ours && name == u"description") {
                current->item.description = reader.readElementText();
            } else if (current && !ours && name == u"enclosure") {
                const QXmlStreamAttributes attributes = reader.attributes();
                current->archive = archiveAddress(attributes.value(QStringLiteral("url")).toString().trimmed());
                current->length = attributes.value(QStringLiteral("length")).toULongLong();
                current->sha256 = QByteArray::fromHex(attributes.value(feedNamespace, QStringLiteral("sha256")).toLatin1());
                current->signature = QByteArray::fromBase64(
                    attributes.value(feedNamespace, QStringLiteral("signature")).toLatin1(),
                    QByteArray::AbortOnBase64DecodingErrors);
            }
        } else if (token == QXmlStreamReader::EndElement && reader.name() == u"item" && current) {
            if (current->item.displayVersion.isEmpty())
                current->item.displayVersion = current->item.version;
            bool numeric = false;
            current->item.buildNumber.toLongLong(&numeric);
            // An item without a number, an archive or a length cannot be offered.
            if (numeric && !current->item.version.isEmpty() && current->archive.isValid() && current->length > 0)
                items.push_back(std::move(*current));
            current.reset();
        }
    }
    if (reader.hasError())
        return unreadable(QStringLiteral("sie ist kein gültiges XML (Zeile %1).").arg(reader.lineNumber()));
    if (!sawRss)
        return unreadable(QStringLiteral("sie ist leer."));
    return items;
}

std::optional<UpdateFeedItem> newest(const std::vector<UpdateFeedItem> &items, qint64 runningBuild, const Accepted &accepted)
{
    std::optional<UpdateFeedItem> best;
    for (const UpdateFeedItem &item : items) {
        const qint64 build = item.item.buildNumber.toLongLong();
        if (build > runningBuild && (!best || build > best->item.buildNumber.toLongLong()) && (!accepted || accepted(item)))
            best = item;
    }
    return best;
}

QDateTime latestPublication(const std::vector<UpdateFeedItem> &items, const Accepted &accepted)
{
    QDateTime latest;
    for (const UpdateFeedItem &item : items)
        if (item.published.isValid() && (!latest.isValid() || item.published > latest) && (!accepted || accepted(item)))
            latest = item.published;
    return latest;
}

Problem freshness(const QDateTime &latest, const QDateTime &seen)
{
    if (!seen.isValid())
        return Problem::none();
    if (!latest.isValid())
        return Problem::because(QStringLiteral("Die Liste der Fassungen enthält keine gültig signierte Fassung, obwohl "
                                               "schon eine Liste vom %1 gelesen wurde; sie wird nicht verwendet.")
                                    .arg(shown(seen)));
    if (latest < seen)
        return Problem::because(QStringLiteral("Die Liste der Fassungen vom %1 ist älter als die zuletzt gelesene vom %2; "
                                               "sie könnte eine neuere Fassung verbergen und wird nicht verwendet.")
                                    .arg(shown(latest), shown(seen)));
    return Problem::none();
}

QString publicationText(const QDateTime &time)
{
    return time.toUTC().toString(kPublicationFormat);
}

QDateTime readPublication(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z$"));
    if (!form.match(text).hasMatch())
        return {};
    // Date and time apart: read as one they would pass through the local zone and its gaps.
    const QDateTime time(QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")),
                         QTime::fromString(text.mid(11, 8), QStringLiteral("HH:mm:ss")), Qt::UTC);
    // "24:00:00" or "02-30" would read as another moment or none: only what writes back the same.
    if (!time.isValid() || publicationText(time) != text)
        return {};
    return time;
}

QByteArray itemXml(const UpdateFeedItem &item)
{
    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.setAutoFormatting(true);
    writer.writeNamespace(feedNamespace, QStringLiteral("quillmar"));
    writer.writeStartElement(QStringLiteral("item"));
    writer.writeTextElement(QStringLiteral("title"), item.item.displayVersion);
    writer.writeTextElement(feedNamespace, QStringLiteral("version"), item.item.version);
    writer.writeTextElement(feedNamespace, QStringLiteral("build"), item.item.buildNumber);
    writer.writeTextElement(feedNamespace, QStringLiteral("displayVersion"), item.item.displayVersion);
    if (item.published.isValid())
        writer.writeTextElement(feedNamespace, QStringLiteral("published"), publicationText(item.published));
    writer.writeTextElement(QStringLiteral("description"), item.item.description.value_or(QString()));
    writer.writeStartElement(QStringLiteral("enclosure"));
    writer.writeAttribute(QStringLiteral("url"), item.archive.toString(QUrl::FullyEncoded));
    writer.writeAttribute(QStringLiteral("length"), QString::number(item.length));
    writer.writeAttribute(QStringLiteral("type"), QStringLiteral("application/x-xz"));
    writer.writeAttribute(feedNamespace, QStringLiteral("sha256"), QString::fromLatin1(item.sha256.toHex()));
    writer.writeAttribute(feedNamespace, QStringLiteral("signature"), QString::fromLatin1(item.signature.toBase64()));
    writer.writeEndElement();
    writer.writeEndElement();
    return out;
}

QByteArray signedStatement(const UpdateFeedItem &item)
{
    return "quillmar-update-item 2\nversion " + item.item.version.toUtf8() + "\nbuild " + item.item.buildNumber.toUtf8()
        + "\nlength " + QByteArray::number(item.length) + "\nsha256 " + item.sha256.toHex() + "\npublished "
        + publicationText(item.published).toUtf8() + '\n';
}

bool isNewer(const QString &candidate, const QString &running)
{
    // "1.0.0" is "1.0": trailing zeros do not make a version newer.
    const QVersionNumber next = QVersionNumber::fromString(candidate).normalized();
    const QVersionNumber now = QVersionNumber::fromString(running).normalized();
    return !next.isNull() && !now.isNull() && QVersionNumber::compare(next, now) > 0;
}

} // namespace UpdateFeed
