#include "settings/PermissionsSettingsTab.h"

#include "app/SpeechModelDownload.h"
#include "settings/ListPage.h"
#include "settings/PermissionRow.h"
#include "shell/style/BrandNotice.h"
#include "shell/speechmodel/ModelDownloadView.h"
#include "shell/style/SectionHeading.h"

#include <QTimer>
#include <QVBoxLayout>

PermissionsSettingsTab::PermissionsSettingsTab(PermissionsManager &permissions,
                                               std::function<DesktopReport()> desktopReport, SpeechModelWay speech,
                                               QWidget *parent)
    : QWidget(parent), m_permissions(permissions), m_speech(std::move(speech)), m_desktopReport(std::move(desktopReport)),
      m_ticker(new QTimer(this))
{
    QVBoxLayout *layout = ListPage::makeLayout(this, ListPage::permissionsFrame);
    for (const PermissionsTabModel::Row &row : PermissionsTabModel::rows(m_permissions, speechDownload())) {
        auto *widget = new PermissionRow(row, this);
        widget->setObjectName(QStringLiteral("permission_") + rawValue(row.pane));
        const PermissionsManager::SettingsPane pane = row.pane;
        connect(widget, &PermissionRow::openRequested, this, [this, pane] { openPane(pane); });
        layout->addWidget(widget);
        m_rows.push_back(widget);
        if (pane == PermissionsManager::SettingsPane::speech && m_speech.download) {
            m_download = new ModelDownloadView(*m_speech.download, ModelDownloadView::OfferButton::hidden, this);
            m_download->setContentsMargins(PermissionRow::textIndent, 0, 0, 0);
            layout->addWidget(m_download);
        }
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
    // The speech row and the download's view follow the download at once, not only at the tick.
    if (m_speech.download)
        m_subscriptions.push_back(
            m_speech.download->phase.subscribe([this](SpeechModelDownload::Phase) { refresh(); }));
    // A fixed beat without the coarse timers' tolerance: the states are read every 1.5 s.
    m_ticker->setTimerType(Qt::PreciseTimer);
    m_ticker->setInterval(PermissionsTabModel::refreshInterval);
    connect(m_ticker, &QTimer::timeout, this, &PermissionsSettingsTab::refresh);
}

PermissionsTabModel::SpeechDownload PermissionsSettingsTab::speechDownload() const
{
    if (!m_speech.download)
        return {};
    const SpeechModelDownload::Phase phase = m_speech.download->phase();
    return {true, phase == SpeechModelDownload::Phase::choosing || phase == SpeechModelDownload::Phase::downloading};
}

void PermissionsSettingsTab::openPane(PermissionsManager::SettingsPane pane)
{
    if (pane == PermissionsManager::SettingsPane::speech && m_speech.download) {
        m_hint->hide();
        m_speech.download->offer();
        return;
    }
    const TranscriptionEngine engine = m_speech.engine ? m_speech.engine() : TranscriptionEngine::pocketSphinx;
    const auto hint = PermissionsTabModel::hintAfterOpening(m_permissions.openSystemSettings(pane), pane, engine);
    m_hint->setText(hint.value_or(QString()));
    m_hint->setVisible(hint.has_value());
}

void PermissionsSettingsTab::refresh()
{
    const QList<PermissionsTabModel::Row> rows = PermissionsTabModel::rows(m_permissions, speechDownload());
    for (qsizetype i = 0; i < rows.size() && i < qsizetype(m_rows.size()); ++i)
        m_rows[size_t(i)]->setRow(rows[i]);
    if (m_download) {
        // As in the set-up window: while a model is missing, and while a download has a line to say.
        const bool missing = rows.size() > 1 && !isGranted(rows[1].state);
        m_download->setVisible(missing || m_speech.download->phase() != SpeechModelDownload::Phase::idle);
    }
    if (!m_desktopReport)
        return;
    const DesktopReport report = m_desktopReport();
    m_desktopHeading->setText(PermissionsTabModel::desktopHeading(report));
    const QList<PermissionsTabModel::NeedRow> needs = PermissionsTabModel::needRows(report);
    // The needs are the same at every read; only their routes change.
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
