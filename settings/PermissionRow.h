#pragma once

#include "settings/PermissionsTabModel.h"

#include <QWidget>

class QLabel;
class QPushButton;

// One permission: its state mark, title, one-line explanation, and its button ("Öffnen…") while it
// is missing.
class PermissionRow final : public QWidget {
    Q_OBJECT
public:
    // Where the title and detail begin, right of the mark: what belongs to a row below it starts here.
    static constexpr int textIndent = 16 + 12;

    explicit PermissionRow(const PermissionsTabModel::Row &row, QWidget *parent = nullptr);
    // A need of the desktop: the same mark, title and detail, never a button.
    explicit PermissionRow(const PermissionsTabModel::NeedRow &row, QWidget *parent = nullptr);

    void setState(PermissionState state);
    // The explanation follows the state: the speech row's advice goes once a recognizer serves.
    void setDetail(const QString &detail);
    // State, explanation and button as the row reads now.
    void setRow(const PermissionsTabModel::Row &row);
    PermissionState state() const { return m_state; }
    void setNeed(const PermissionsTabModel::NeedRow &row);

signals:
    void openRequested();

private:
    PermissionRow(const QString &title, const QString &detail, bool withButton, QWidget *parent);

    QLabel *m_title;
    QLabel *m_mark;
    QLabel *m_detail;
    QPushButton *m_open = nullptr;
    PermissionState m_state = PermissionState::notDetermined;
    QString m_button = PermissionsTabModel::openTitle;
};
