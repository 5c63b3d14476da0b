#pragma once

#include "app/DictationEntry.h"
#include "platform/core/Published.h"

#include <QAbstractListModel>
#include <QList>

#include <vector>

class HistoryModel;

// The history window's list as an item model: the history model's rows, newest first. A recorded
// or deleted entry inserts or removes its own row; a new query replaces the rows. The texts of a
// row are made when the view asks for them. Main thread only; the history model must outlive it.
class HistoryListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { dateRole = Qt::UserRole + 1, appRole, hasRecordingRole, previewRole, idRole };

    explicit HistoryListModel(HistoryModel &model, QObject *parent = nullptr);
    ~HistoryListModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The entry of a row; none outside the rows.
    std::optional<DictationEntry> entry(int row) const;
    // The row of the entry with this id, or -1.
    int rowOf(const QUuid &id) const;
    // True while rows come or go: a current row the view moves then is not the user's choice.
    bool isChanging() const { return m_changing; }

private:
    void refresh();

    HistoryModel &m_model;
    QList<DictationEntry> m_rows;
    bool m_changing = false;
    std::vector<Subscription> m_subscriptions;
};
