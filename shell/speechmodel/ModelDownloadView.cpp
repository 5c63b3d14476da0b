#include "shell/speechmodel/ModelDownloadView.h"

#include "app/SpeechModelDownload.h"
#include "base/Brand.h"
#include "shell/style/Look.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// As often as the settings look at the permissions.
constexpr std::chrono::milliseconds kStaleCheckInterval{1500};

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    Look::styleCaption(label);
    return label;
}

} // namespace

ModelDownloadView::ModelDownloadView(SpeechModelDownload &download, OfferButton offerButton, QWidget *parent)
    : QWidget(parent), m_download(download), m_offerButton(offerButton)
{
    setObjectName(QStringLiteral("modelDownload"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    m_offer = new QPushButton(QStringLiteral("Modell herunterladen…"), this);
    m_offer->setObjectName(QStringLiteral("modelDownloadOffer"));
    auto *offerRow = new QHBoxLayout;
    offerRow->addWidget(m_offer);
    offerRow->addStretch(1);
    column->addLayout(offerRow);
    connect(m_offer, &QPushButton::clicked, this, [this] { m_download.offer(); });

    m_choices = new QWidget(this);
    m_choices->setObjectName(QStringLiteral("modelDownloadChoices"));
    auto *choices = new QVBoxLayout(m_choices);
    choices->setContentsMargins(0, 0, 0, 0);
    choices->setSpacing(2);
    auto *group = new QButtonGroup(m_choices);
    for (int i = 0; i < int(m_download.choices().size()); ++i) {
        auto *choice = new QRadioButton(m_download.label(i), m_choices);
        choice->setObjectName(QStringLiteral("modelDownloadChoice-") + m_download.choices().at(i).fileName);
        choice->setEnabled(m_download.fits(i));
        group->addButton(choice, i);
        choices->addWidget(choice);
        QLabel *cost = caption(m_download.costLine(i), m_choices);
        cost->setObjectName(QStringLiteral("modelDownloadCost-") + m_download.choices().at(i).fileName);
        cost->setContentsMargins(24, 0, 0, 4);
        choices->addWidget(cost);
        m_choiceButtons.push_back(choice);
    }
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { m_download.selected = id; });
    auto *choiceButtons = new QHBoxLayout;
    auto *start = new QPushButton(QStringLiteral("Herunterladen"), m_choices);
    start->setObjectName(QStringLiteral("modelDownloadStart"));
    auto *dismiss = new QPushButton(QStringLiteral("Abbrechen"), m_choices);
    dismiss->setObjectName(QStringLiteral("modelDownloadDismiss"));
    choiceButtons->addWidget(start);
    choiceButtons->addWidget(dismiss);
    choiceButtons->addStretch(1);
    choices->addLayout(choiceButtons);
    column->addWidget(m_choices);
    connect(start, &QPushButton::clicked, this, [this] { m_download.start(); });
    connect(dismiss, &QPushButton::clicked, this, [this] { m_download.dismiss(); });

    m_running = new QWidget(this);
    auto *running = new QHBoxLayout(m_running);
    running->setContentsMargins(0, 0, 0, 0);
    m_progress = new QProgressBar(m_running);
    m_progress->setObjectName(QStringLiteral("modelDownloadProgress"));
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    running->addWidget(m_progress, 1);
    auto *cancel = new QPushButton(QStringLiteral("Abbrechen"), m_running);
    cancel->setObjectName(QStringLiteral("modelDownloadCancel"));
    running->addWidget(cancel);
    column->addWidget(m_running);
    connect(cancel, &QPushButton::clicked, this, [this] { m_download.cancel(); });

    m_status = caption(QString(), this);
    m_status->setObjectName(QStringLiteral("modelDownloadStatus"));
    column->addWidget(m_status);

    m_staleCheck = new QTimer(this);
    m_staleCheck->setInterval(kStaleCheckInterval);
    connect(m_staleCheck, &QTimer::timeout, this, [this] { m_download.forgetStaleLine(); });

    const auto follow = [this](const auto &) { refresh(); };
    m_subscriptions.push_back(m_download.phase.subscribeToChanges(follow));
    m_subscriptions.push_back(m_download.percent.subscribeToChanges(follow));
    m_subscriptions.push_back(m_download.status.subscribeToChanges(follow));
    m_subscriptions.push_back(m_download.selected.subscribeToChanges(follow));
    refresh();
}

ModelDownloadView::~ModelDownloadView()
{
    m_subscriptions.clear();
}

void ModelDownloadView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A model put into the folder while the window was closed clears the line when it opens.
    m_download.forgetStaleLine();
}

void ModelDownloadView::refresh()
{
    using Phase = SpeechModelDownload::Phase;
    const Phase phase = m_download.phase();
    const bool lineMayGoStale = (phase == Phase::failed || phase == Phase::idle) && !m_download.status().isEmpty();
    if (lineMayGoStale && !m_staleCheck->isActive())
        m_staleCheck->start();
    else if (!lineMayGoStale)
        m_staleCheck->stop();
    m_offer->setVisible(m_offerButton == OfferButton::shown && phase != Phase::downloading && phase != Phase::choosing);
    m_offer->setText(phase == Phase::failed ? QStringLiteral("Erneut versuchen…") : QStringLiteral("Modell herunterladen…"));
    m_choices->setVisible(phase == Phase::choosing);
    for (int i = 0; i < int(m_choiceButtons.size()); ++i)
        m_choiceButtons[size_t(i)]->setChecked(i == m_download.selected());
    m_running->setVisible(phase == Phase::downloading);
    if (m_download.percent() < 0) {
        m_progress->setRange(0, 0);
    } else {
        m_progress->setRange(0, 100);
        m_progress->setValue(m_download.percent());
    }
    m_status->setText(m_download.status());
    m_status->setVisible(!m_download.status().isEmpty());
    if (phase == Phase::failed)
        Look::setTextColor(m_status, Look::color(Brand::warning));
    else if (phase == Phase::done)
        Look::setTextColor(m_status, Look::color(Brand::success));
    else
        Look::styleCaption(m_status);
}
