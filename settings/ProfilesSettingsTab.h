#pragma once

#include "platform/core/Published.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class AppSettings;
class QPushButton;
class QTableWidget;
class Workspace;

// The "Profile" section: the writing style and the polish per application, edited in place.
class ProfilesSettingsTab final : public QWidget {
    Q_OBJECT
public:
    ProfilesSettingsTab(AppSettings &settings, Workspace &workspace, QWidget *parent = nullptr);

    std::optional<QString> selection() const { return m_selection; }

private:
    void showProfiles();
    void addWorkedIn();
    void removeSelected();
    void setSelection(std::optional<QString> id);

    AppSettings &m_settings;
    Workspace &m_workspace;
    std::optional<QString> m_selection;
    QTableWidget *m_table;
    QPushButton *m_remove;
    QStringList m_shownIds;
    bool m_rebuilding = false;
    std::vector<Subscription> m_bindings;
};
