#pragma once

#include "settings/SettingsServices.h"
#include "shell/coordinator/SettingsSection.h"

#include <QWidget>

#include <optional>

class QLabel;
class QListWidget;
class QScrollArea;

// The settings window's root: the sidebar of the eleven sections, the selected section's tab
// (made afresh on every selection, so a tab's own state starts again) and the product footer
// under it. It stores nothing; every tab reads and writes the models directly.
class SettingsView final : public QWidget {
    Q_OBJECT
public:
    // The sidebar keeps its ideal width and gives way down to the minimum or grows up to the maximum.
    static constexpr int sidebarMinimumWidth = 196;
    static constexpr int sidebarWidth = 204;
    static constexpr int sidebarMaximumWidth = 240;

    // Starts with no selection (the General tab); the initial section is selected when the view
    // is first shown.
    SettingsView(SettingsServices services, SettingsSection initialSection, QWidget *parent = nullptr);
    ~SettingsView() override;

    std::optional<SettingsSection> selection() const { return m_selection; }
    // What clicking a sidebar row does.
    void select(SettingsSection section);
    QWidget *currentTab() const { return m_tab; }
    QString navigationTitle() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showTab();
    std::unique_ptr<QWidget> makeTab(SettingsSection section);

    SettingsServices m_services;
    SettingsSection m_initialSection;
    std::optional<SettingsSection> m_selection;
    QListWidget *m_sidebar;
    QLabel *m_title;
    QScrollArea *m_detail;
    QWidget *m_tab = nullptr;
};
