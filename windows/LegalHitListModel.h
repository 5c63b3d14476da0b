#pragma once

#include "legal/LegalHit.h"
#include "platform/core/Published.h"

#include <QAbstractListModel>
#include <QList>

#include <optional>

class LegalLookupModel;

// The law lookup's hit list as an item model: each search's hits replace the rows. Main thread
// only; the lookup model must outlive it.
class LegalHitListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { headingRole = Qt::UserRole + 1, titleRole, priorityRole };

    explicit LegalHitListModel(LegalLookupModel &model, QObject *parent = nullptr);
    ~LegalHitListModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    std::optional<LegalHit> hit(int row) const;
    // The row of the hit, or -1.
    int rowOf(const LegalHit &hit) const;

private:
    LegalLookupModel &m_model;
    QList<LegalHit> m_hits;
    Subscription m_subscription;
};
