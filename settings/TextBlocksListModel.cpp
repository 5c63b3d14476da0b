#include "settings/TextBlocksListModel.h"

#include "app/AppSettings.h"
#include "settings/StoredRows.h"

TextBlocksListModel::TextBlocksListModel(AppSettings &settings, QObject *parent) : QAbstractListModel(parent)
{
    m_rows = settings.textBlocks();
    m_binding = settings.textBlocks.subscribeToChanges([this](const QList<TextBlock> &blocks) { follow(blocks); });
}

int TextBlocksListModel::rowOf(const QString &id) const
{
    return StoredRows::rowOf(m_rows, id);
}

void TextBlocksListModel::follow(const QList<TextBlock> &blocks)
{
    // Every keystroke in the editor stores the list: the rows and the selection must stay.
    if (StoredRows::otherRows(m_rows, blocks, [](const TextBlock &block) { return block.name; })) {
        beginResetModel();
        m_rows = blocks;
        endResetModel();
        return;
    }
    m_rows = blocks;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(rowCount() - 1), {contentRole});
}

int TextBlocksListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TextBlocksListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const TextBlock &block = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return block.name;
    case idRole:
        return block.id();
    case contentRole:
        return block.content;
    default:
        return {};
    }
}

QHash<int, QByteArray> TextBlocksListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(idRole, "id");
    names.insert(contentRole, "content");
    return names;
}
