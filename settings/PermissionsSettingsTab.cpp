#include "settings/PermissionsSettingsTab.h"

#include "settings/ListPage.h"
#include "settings/PermissionRow.h"
#include "shell/style/BrandNotice.h"
#include "shell/style/SectionHeading.h"

#include <QTimer>
#include <QVBoxLayout>

PermissionsSettingsTab::PermissionsSettingsTab(PermissionsManager &permissions,
                                               std::function<DesktopReport()> desktopReport, QWidget *parent)
    : QWidget(parent), m_permissions(permissions), m_desktopReport(std::move(desktopReport)), m_ticker(new QTimer(this))
{
    QVBoxLayout *layout = ListPage::makeLayout(this, ListPage::permissionsFrame);
    for (const PermissionsTabModel::Row &row : PermissionsTabModel::rows(m_permissions)) {
        auto *widget = new PermissionRow(row, this);
        widget->setObjectName(QStringLiteral("permission_") + rawValue(row.pane));
        const PermissionsManager::SettingsPane pane = row.pane;
        connect(widget, &PermissionRow::openRequested, this, [this, pane] {
            const auto hint = PermissionsTabModel::hintAfterOpening(m_permissions.openSystemSettings(pane), pane);
            m_hint->setText(hint.value_or(QString()));
            m_hint->setVisible(hint.has_value());
        });
        layout->addWidget(widget);
        m_rows.push_back(widget);
    }
    // The same hint as in the set-up window.
    m_hint = new BrandNotice(BrandNotice::Tone::warning, QStringLiteral("info.circle"), QString(), this);
    m_hint->setObjectName(QStringLiteral("permissionsHint"));
    m_hint->hide();
    layout->addWidget(m_hint);
    if (m_desktopReport) {
        const DesktopReport report = m_desktopReport();
        ListPage::addDivider(layout);
        m_desktopHeading = new SectionHeading(PermissionsTabModel::desktopHeading(report), this);
        m_desktopHeading->setObjectName(QStringLiteral("desktopHeading"));
        layout->addWidget(m_desktopHeading);
        for (const PermissionsTabModel::NeedRow &row : PermissionsTabModel::needRows(report)) {
            auto *widget = new PermissionRow(row, this);
            widget->setObjectName(QStringLiteral("need_") + row.title);
            layout->addWidget(widget);
            m_needs.push_back(widget);
        }
    }
    layout->addStretch(1);
    // A fixed beat without the coarse timers' tolerance: the states are read every 1.5 s.
    m_ticker->setTimerType(Qt::PreciseTimer);
    m_ticker->setInterval(PermissionsTabModel::refreshInterval);
    connect(m_ticker, &QTimer::timeout, this, &PermissionsSettingsTab::refresh);
}

void PermissionsSettingsTab::refresh()
{
    const QList<PermissionsTabModel::Row> rows = PermissionsTabModel::rows(m_permissions);
    for (qsizetype i = 0; i < rows.size() && i < qsizetype(m_rows.size()); ++i) {
        m_rows[size_t(i)]->setState(rows[i].state);
        m_rows[size_t(i)]->setDetail(rows[i].detail);
    }
    if (!m_desktopReport)
        return;
    const DesktopReport report = m_desktopReport();
    m_desktopHeading->setText(PermissionsTabModel::desktopHeading(report));
    const QList<PermissionsTabModel::NeedRow> needs = PermissionsTabModel::needRows(report);
    // The needs are the same six at every read; only their routes change.
    for (qsizetype i = 0; i < needs.size() && i < qsizetype(m_needs.size()); ++i)
        m_needs[size_t(i)]->setNeed(needs[i]);
}

bool PermissionsSettingsTab::isTicking() const
{
    return m_ticker->isActive();
}

void PermissionsSettingsTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_ticker->start();
}

void PermissionsSettingsTab::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_ticker->stop();
}
