#include "settings/ProfilesListModel.h"

#include "app/AppSettings.h"
#include "settings/ProfilesTabModel.h"
#include "settings/StoredRows.h"

ProfilesListModel::ProfilesListModel(AppSettings &settings, QObject *parent) : QAbstractTableModel(parent), m_settings(settings)
{
    m_rows = m_settings.appProfiles();
    m_binding = m_settings.appProfiles.subscribeToChanges([this](const QList<AppProfile> &profiles) { follow(profiles); });
}

const QList<PickerOption<WritingStyle>> &ProfilesListModel::styleOptions()
{
    static const QList<PickerOption<WritingStyle>> options = ProfilesTabModel::styleOptions();
    return options;
}

int ProfilesListModel::rowOf(const QString &id) const
{
    return StoredRows::rowOf(m_rows, id);
}

void ProfilesListModel::follow(const QList<AppProfile> &profiles)
{
    // An edit of a cell keeps the rows, so an open style picker stays while it signals; adding,
    // removing and restoring make them afresh.
    if (StoredRows::otherRows(m_rows, profiles, [](const AppProfile &profile) { return profile.id(); })) {
        beginResetModel();
        m_rows = profiles;
        endResetModel();
        return;
    }
    m_rows = profiles;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columns - 1));
}

AppProfile ProfilesListModel::stored(int row) const
{
    return ProfilesTabModel::row(m_rows, m_rows[row]);
}

bool ProfilesListModel::write(int row, const AppProfile &value)
{
    const auto written = ProfilesTabModel::writingRow(m_settings.appProfiles(), m_rows[row].id(), value);
    if (!written)
        return false;
    m_settings.appProfiles = *written;
    return true;
}

int ProfilesListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ProfilesListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columns;
}

QVariant ProfilesListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const AppProfile profile = stored(index.row());
    const int style = optionIndex(styleOptions(), profile.style);
    switch (role) {
    case idRole:
        return m_rows[index.row()].id();
    case styleRole:
        return style;
    case polishRole:
        return profile.polishEnabled;
    default:
        break;
    }
    switch (index.column()) {
    case nameColumn:
        if (role == Qt::DisplayRole)
            return ProfilesTabModel::shownName(m_rows[index.row()]);
        if (role == Qt::ToolTipRole)
            return m_rows[index.row()].id();
        break;
    case styleColumn:
        if (role == Qt::DisplayRole && style >= 0)
            return styleOptions()[style].label;
        if (role == Qt::EditRole)
            return style;
        break;
    case polishColumn:
        if (role == Qt::CheckStateRole)
            return profile.polishEnabled ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::AccessibleTextRole)
            return QStringLiteral("Feinschliff");
        break;
    default:
        break;
    }
    return {};
}

bool ProfilesListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    AppProfile changed = stored(index.row());
    const bool style = role == styleRole || (index.column() == styleColumn && role == Qt::EditRole);
    const bool polish = role == polishRole || (index.column() == polishColumn && role == Qt::CheckStateRole);
    if (style) {
        const int chosen = value.toInt();
        if (chosen < 0 || chosen >= int(styleOptions().size()))
            return false;
        changed.style = styleOptions()[chosen].value;
    } else if (polish) {
        changed.polishEnabled = role == polishRole ? value.toBool() : value.toInt() == Qt::Checked;
    } else {
        return false;
    }
    return write(index.row(), changed);
}

Qt::ItemFlags ProfilesListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (index.column() == styleColumn)
        result |= Qt::ItemIsEditable;
    if (index.column() == polishColumn)
        result |= Qt::ItemIsUserCheckable;
    return result;
}

QVariant ProfilesListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case nameColumn:
        return QStringLiteral("Programm");
    case styleColumn:
        return QStringLiteral("Stil");
    case polishColumn:
        return QStringLiteral("Feinschliff");
    default:
        return {};
    }
}

QHash<int, QByteArray> ProfilesListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractTableModel::roleNames();
    names.insert(idRole, "id");
    names.insert(styleRole, "style");
    names.insert(polishRole, "polish");
    return names;
}
