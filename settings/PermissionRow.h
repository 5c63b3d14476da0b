#pragma once

#include "settings/PermissionsTabModel.h"

#include <QWidget>

class QLabel;
class QPushButton;

// One permission: its state mark, title, one-line explanation, and "Öffnen…" while it is missing.
class PermissionRow final : public QWidget {
    Q_OBJECT
public:
    explicit PermissionRow(const PermissionsTabModel::Row &row, QWidget *parent = nullptr);

    void setState(PermissionState state);
    PermissionState state() const { return m_state; }

signals:
    void openRequested();

private:
    QLabel *m_mark;
    QPushButton *m_open;
    PermissionState m_state = PermissionState::notDetermined;
};
