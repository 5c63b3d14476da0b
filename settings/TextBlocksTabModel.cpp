#include "settings/TextBlocksTabModel.h"

#include "text/TextBlockExpander.h"

namespace TextBlocksTabModel {

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

} // namespace

QString candidateName(const QString &typed)
{
    qsizetype start = 0;
    qsizetype end = typed.size();
    while (start < end && isBlank(typed[start]))
        ++start;
    while (end > start && isBlank(typed[end - 1]))
        --end;
    return typed.mid(start, end - start);
}

bool canAdd(const QString &typed)
{
    return !candidateName(typed).isEmpty();
}

std::optional<Added> adding(const QList<TextBlock> &blocks, const QString &typed)
{
    const QString name = candidateName(typed);
    if (name.isEmpty())
        return std::nullopt;
    const TextBlock block{name, QString()};
    for (const TextBlock &existing : blocks) {
        if (existing.id() == block.id())
            return std::nullopt;
    }
    QList<TextBlock> added = blocks;
    added.append(block);
    return Added{added, block.id()};
}

QList<TextBlock> removing(const QList<TextBlock> &blocks, const std::optional<QString> &selection)
{
    QList<TextBlock> kept;
    for (const TextBlock &block : blocks) {
        if (!selection || block.id() != *selection)
            kept.append(block);
    }
    return kept;
}

std::optional<TextBlock> selected(const QList<TextBlock> &blocks, const std::optional<QString> &selection)
{
    if (!selection)
        return std::nullopt;
    for (const TextBlock &block : blocks) {
        if (block.id() == *selection)
            return block;
    }
    return std::nullopt;
}

std::optional<QList<TextBlock>> withContent(const QList<TextBlock> &blocks, const std::optional<QString> &selection,
                                            const QString &content)
{
    if (!selection)
        return std::nullopt;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (blocks[i].id() == *selection) {
            QList<TextBlock> written = blocks;
            written[i].content = content;
            return written;
        }
    }
    return std::nullopt;
}

QString placeholderCaption()
{
    return QStringLiteral("Platzhalter: ") + TextBlockExpander::placeholders().join(QStringLiteral(" · "))
           + QStringLiteral(" – werden beim Einfügen ersetzt.");
}

} // namespace TextBlocksTabModel
