#include "windows/LegalHitListModel.h"

#include "windows/LegalLookupModel.h"

LegalHitListModel::LegalHitListModel(LegalLookupModel &model, QObject *parent)
    : QAbstractListModel(parent), m_model(model)
{
    m_subscription = m_model.hits.subscribe([this](const QList<LegalHit> &hits) {
        beginResetModel();
        m_hits = hits;
        endResetModel();
    });
}

LegalHitListModel::~LegalHitListModel() = default;

int LegalHitListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_hits.size());
}

QVariant LegalHitListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_hits.size())
        return {};
    const LegalHit &hit = m_hits.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case headingRole:
        return LegalLookupModel::heading(hit);
    case titleRole:
        return LegalLookupModel::rowTitle(hit);
    case priorityRole:
        return hit.section.priority;
    case Qt::AccessibleTextRole:
        return LegalLookupModel::heading(hit) + QStringLiteral(" – ") + LegalLookupModel::rowTitle(hit);
    default:
        return {};
    }
}

QHash<int, QByteArray> LegalHitListModel::roleNames() const
{
    return {{headingRole, "heading"}, {titleRole, "title"}, {priorityRole, "priority"}};
}

std::optional<LegalHit> LegalHitListModel::hit(int row) const
{
    if (row < 0 || row >= m_hits.size())
        return std::nullopt;
    return m_hits.at(row);
}

int LegalHitListModel::rowOf(const LegalHit &hit) const
{
    return int(m_hits.indexOf(hit));
}
