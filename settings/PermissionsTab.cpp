#include "settings/PermissionsTab.h"

#include "settings/PermissionRow.h"

#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kPadding = 24;
constexpr int kSpacing = 14;
} // namespace

PermissionsTab::PermissionsTab(PermissionsManager &permissions, QWidget *parent)
    : QWidget(parent), m_permissions(permissions), m_ticker(new QTimer(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(kSpacing);
    for (const PermissionsTabModel::Row &row : PermissionsTabModel::rows(m_permissions)) {
        auto *widget = new PermissionRow(row, this);
        widget->setObjectName(QStringLiteral("permission_") + rawValue(row.pane));
        const PermissionsManager::SettingsPane pane = row.pane;
        connect(widget, &PermissionRow::openRequested, this, [this, pane] { m_permissions.openSystemSettings(pane); });
        layout->addWidget(widget);
        m_rows.push_back(widget);
    }
    layout->addStretch(1);
    m_ticker->setInterval(PermissionsTabModel::refreshInterval);
    connect(m_ticker, &QTimer::timeout, this, &PermissionsTab::refresh);
}

void PermissionsTab::refresh()
{
    const QList<PermissionsTabModel::Row> rows = PermissionsTabModel::rows(m_permissions);
    for (qsizetype i = 0; i < rows.size() && i < qsizetype(m_rows.size()); ++i)
        m_rows[size_t(i)]->setState(rows[i].state);
}

bool PermissionsTab::isTicking() const
{
    return m_ticker->isActive();
}

void PermissionsTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_ticker->start();
}

void PermissionsTab::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_ticker->stop();
}
