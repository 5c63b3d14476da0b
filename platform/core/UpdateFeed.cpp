#include "platform/core/UpdateFeed.h"

#include <QVersionNumber>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace UpdateFeed {

namespace {

QString unreadable(const QString &why)
{
    return QStringLiteral("Die Liste der Fassungen ist nicht lesbar: ") + why;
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
            } else if (current && !ours && name == u"description") {
                current->item.description = reader.readElementText();
            } else if (current && !ours && name == u"enclosure") {
                const QXmlStreamAttributes attributes = reader.attributes();
                current->archive = QUrl(attributes.value(QStringLiteral("url")).toString().trimmed(), QUrl::StrictMode);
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

std::optional<UpdateFeedItem> newest(const std::vector<UpdateFeedItem> &items, qint64 runningBuild)
{
    std::optional<UpdateFeedItem> best;
    for (const UpdateFeedItem &item : items) {
        const qint64 build = item.item.buildNumber.toLongLong();
        if (build > runningBuild && (!best || build > best->item.buildNumber.toLongLong()))
            best = item;
    }
    return best;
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
    return "quillmar-update-item 1\nversion " + item.item.version.toUtf8() + "\nbuild " + item.item.buildNumber.toUtf8()
        + "\nlength " + QByteArray::number(item.length) + "\nsha256 " + item.sha256.toHex() + '\n';
}

bool isNewer(const QString &candidate, const QString &running)
{
    // "1.0.0" is "1.0": trailing zeros do not make a version newer.
    const QVersionNumber next = QVersionNumber::fromString(candidate).normalized();
    const QVersionNumber now = QVersionNumber::fromString(running).normalized();
    return !next.isNull() && !now.isNull() && QVersionNumber::compare(next, now) > 0;
}

} // namespace UpdateFeed
