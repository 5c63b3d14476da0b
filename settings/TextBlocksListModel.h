#pragma once

#include "platform/core/Published.h"
#include "text/TextBlock.h"

#include <QAbstractListModel>

class AppSettings;

// The stored text blocks as the list of the Text-blocks tab, one row a block, shown by its name.
// A change of a block's content comes back as a changed row while the rows stay (the selection
// with them); a change of the names makes the rows afresh.
class TextBlocksListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        idRole = Qt::UserRole + 1, // the block's id: its name in lower case
        contentRole,               // the stored text
    };

    explicit TextBlocksListModel(AppSettings &settings, QObject *parent = nullptr);

    // The row showing that id, or -1.
    int rowOf(const QString &id) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void follow(const QList<TextBlock> &blocks);

    QList<TextBlock> m_rows;
    Subscription m_binding;
};
