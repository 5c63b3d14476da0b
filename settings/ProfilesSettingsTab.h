#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class AppSettings;
class ProfilesListModel;
class QPushButton;
class QTableView;
class Workspace;

// The "Profile" section: the writing style and the polish per application, edited in place.
class ProfilesSettingsTab final : public QWidget {
    Q_OBJECT
public:
    ProfilesSettingsTab(AppSettings &settings, Workspace &workspace, QWidget *parent = nullptr);

    std::optional<QString> selection() const { return m_selection; }

private:
    // After fresh rows: a style picker in every row, and the selected profile's row selected again.
    void showRows();
    void addWorkedIn();
    void removeSelected();
    void setSelection(std::optional<QString> id);

    AppSettings &m_settings;
    Workspace &m_workspace;
    std::optional<QString> m_selection;
    ProfilesListModel *m_model;
    QTableView *m_table;
    QPushButton *m_remove;
};
