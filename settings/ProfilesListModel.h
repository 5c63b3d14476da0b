#pragma once

#include "platform/core/Published.h"
#include "settings/PickerOption.h"
#include "text/AppProfile.h"

#include <QAbstractTableModel>
#include <QStringList>

class AppSettings;

// The stored profiles as the Profiles tab's table: one row a profile, the columns "Programm",
// "Stil" and "Feinschliff". An edit is written to the store at once; a change of the store comes
// back as changed cells while the rows stay, and as fresh rows when profiles were added, removed
// or restored.
class ProfilesListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { nameColumn, styleColumn, polishColumn };
    static constexpr int columns = polishColumn + 1;
    enum Role {
        idRole = Qt::UserRole + 1, // the profile's application id
        styleRole,                 // the row's style, as an index into styleOptions()
        polishRole,                // whether the row's polish is on
    };

    explicit ProfilesListModel(AppSettings &settings, QObject *parent = nullptr);

    static const QList<PickerOption<WritingStyle>> &styleOptions();
    // The row showing that id, or -1.
    int rowOf(const QString &id) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void follow(const QList<AppProfile> &profiles);
    // The row's profile as stored: a second row of the same id shows the first.
    AppProfile stored(int row) const;
    bool write(int row, const AppProfile &value);

    AppSettings &m_settings;
    QList<AppProfile> m_rows;
    Subscription m_binding;
};
