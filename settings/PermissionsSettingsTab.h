#pragma once

#include "settings/PermissionsTabModel.h"

#include <QWidget>

#include <vector>

class BrandNotice;
class PermissionRow;
class QTimer;

// The "Berechtigungen" section: the three permissions a dictation needs, read again every 1.5 s
// while the tab is on screen, each with the way into the desktop's settings while it is missing.
class PermissionsSettingsTab final : public QWidget {
    Q_OBJECT
public:
    explicit PermissionsSettingsTab(PermissionsManager &permissions, QWidget *parent = nullptr);

    // Reads the three states again; the ticker's action.
    void refresh();
    bool isTicking() const;
    // What to do by hand after "Öffnen…" found no settings program; null while there is none.
    BrandNotice *hint() const { return m_hint; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    PermissionsManager &m_permissions;
    std::vector<PermissionRow *> m_rows;
    QTimer *m_ticker;
    BrandNotice *m_hint;
};
