#include "windows/HistoryListModel.h"

#include "app/DictationHistory.h"
#include "windows/HistoryModel.h"

#include <QScopeGuard>

#include <algorithm>

HistoryListModel::HistoryListModel(HistoryModel &model, QObject *parent) : QAbstractListModel(parent), m_model(model)
{
    m_rows = m_model.rows();
    m_subscriptions.push_back(m_model.history().entries.subscribeToChanges([this](const QList<DictationEntry> &) {
        refresh();
    }));
    m_subscriptions.push_back(m_model.query.subscribeToChanges([this](const QString &) { refresh(); }));
}

HistoryListModel::~HistoryListModel()
{
    m_subscriptions.clear();
}

int HistoryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant HistoryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const DictationEntry &entry = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case previewRole:
        return entry.preview();
    case dateRole:
        return HistoryModel::shortDate(entry.date);
    case appRole:
        return entry.appName;
    case hasRecordingRole:
        return entry.audioFileName.has_value();
    case idRole:
        return entry.id;
    default:
        return {};
    }
}

QHash<int, QByteArray> HistoryListModel::roleNames() const
{
    return {{dateRole, "date"},       {appRole, "app"}, {hasRecordingRole, "hasRecording"},
            {previewRole, "preview"}, {idRole, "id"}};
}

std::optional<DictationEntry> HistoryListModel::entry(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return std::nullopt;
    return m_rows.at(row);
}

int HistoryListModel::rowOf(const QUuid &id) const
{
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).id == id)
            return int(row);
    }
    return -1;
}

void HistoryListModel::refresh()
{
    QList<DictationEntry> rows = m_model.rows();
    m_changing = true;
    const auto done = qScopeGuard([this] { m_changing = false; });
    // What stays at both ends keeps its rows: a recording adds one at the front, a deletion
    // takes one out, pruning takes the oldest from the end.
    const qsizetype shorter = std::min(rows.size(), m_rows.size());
    qsizetype head = 0;
    while (head < shorter && rows.at(head).id == m_rows.at(head).id)
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && rows.at(rows.size() - 1 - tail).id == m_rows.at(m_rows.size() - 1 - tail).id)
        ++tail;
    const qsizetype removed = m_rows.size() - head - tail;
    const qsizetype added = rows.size() - head - tail;
    if (removed > 0 && added > 0) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    if (removed > 0) {
        beginRemoveRows({}, int(head), int(head + removed - 1));
        m_rows = std::move(rows);
        endRemoveRows();
    } else if (added > 0) {
        beginInsertRows({}, int(head), int(head + added - 1));
        m_rows = std::move(rows);
        endInsertRows();
    } else {
        m_rows = std::move(rows);
        if (!m_rows.isEmpty())
            emit dataChanged(index(0), index(int(m_rows.size()) - 1));
    }
}
