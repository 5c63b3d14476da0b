#pragma once

#include "settings/PermissionsTabModel.h"

#include <QWidget>

#include <functional>
#include <vector>

class BrandNotice;
class PermissionRow;
class QTimer;
class SectionHeading;

// The "Berechtigungen" section: the three permissions a dictation needs, read again every 1.5 s
// while the tab is on screen, each with the way into the desktop's settings while it is missing;
// below them what this desktop serves of each need.
class PermissionsSettingsTab final : public QWidget {
    Q_OBJECT
public:
    // Without a desktop report the tab shows the permissions alone.
    explicit PermissionsSettingsTab(PermissionsManager &permissions, std::function<DesktopReport()> desktopReport = {},
                                    QWidget *parent = nullptr);

    // Reads the three states and the desktop's needs again; the ticker's action.
    void refresh();
    bool isTicking() const;
    // What to do by hand after "Öffnen…" found no settings program; null while there is none.
    BrandNotice *hint() const { return m_hint; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    PermissionsManager &m_permissions;
    std::function<DesktopReport()> m_desktopReport;
    std::vector<PermissionRow *> m_rows;
    SectionHeading *m_desktopHeading = nullptr;
    std::vector<PermissionRow *> m_needs;
    QTimer *m_ticker;
    BrandNotice *m_hint;
};
