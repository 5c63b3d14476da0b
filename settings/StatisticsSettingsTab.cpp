#include "settings/StatisticsSettingsTab.h"

#include "app/UsageStatistics.h"
#include "settings/FormPage.h"
#include "settings/StatisticsTabModel.h"
#include "shell/style/BrandNotice.h"
#include "shell/style/FormSection.h"
#include "shell/style/Look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *valueLabel(const QString &objectName)
{
    auto *label = new QLabel;
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

StatisticsSettingsTab::StatisticsSettingsTab(UsageStatistics &statistics, QWidget *parent)
    : QWidget(parent), m_statistics(statistics)
{
    QVBoxLayout *layout = FormPage::makeLayout(this);

    FormSection *counted = FormPage::addSection(layout, QStringLiteral("Gezählt"));
    m_dictations = valueLabel(QStringLiteral("statDictations"));
    counted->addRow(QStringLiteral("Diktate"), m_dictations);
    m_words = valueLabel(QStringLiteral("statWords"));
    counted->addRow(QStringLiteral("Wörter"), m_words);
    m_average = valueLabel(QStringLiteral("statAverage"));
    counted->addRow(QStringLiteral("Durchschnitt"), m_average);
    m_spoken = valueLabel(QStringLiteral("statSpoken"));
    counted->addRow(QStringLiteral("Gesprochen"), m_spoken);
    m_since = valueLabel(QStringLiteral("statSince"));
    counted->addRow(QStringLiteral("Seit"), m_since);

    FormSection *saved =
        FormPage::addSection(layout, QStringLiteral("Gesparte Zeit"), StatisticsTabModel::savedTimeFooter());
    m_typed = valueLabel(QStringLiteral("statTyped"));
    Look::setTextColor(m_typed, Look::secondaryText(m_typed));
    saved->addRow(QStringLiteral("Getippt wären das"), m_typed);
    m_saved = valueLabel(QStringLiteral("statSaved"));
    m_saved->setFont(Look::font(13, QFont::DemiBold));
    Look::setTextColor(m_saved, Look::color(Brand::primaryDeep));
    saved->addRow(QStringLiteral("Gespart"), m_saved);

    FormSection *privacy = FormPage::addSection(layout, QStringLiteral("Datenschutz"));
    auto *notice = new BrandNotice(BrandNotice::Tone::neutral, QStringLiteral("lock"), StatisticsTabModel::privacyNotice);
    notice->setObjectName(QStringLiteral("statisticsNotice"));
    privacy->addRow(notice);
    auto *resetRow = new QWidget;
    auto *resetLayout = new QHBoxLayout(resetRow);
    resetLayout->setContentsMargins(0, 0, 0, 0);
    resetLayout->addStretch(1);
    auto *reset = new QPushButton(QStringLiteral("Zählung zurücksetzen…"), resetRow);
    reset->setObjectName(QStringLiteral("resetStatistics"));
    resetLayout->addWidget(reset);
    privacy->addRow(resetRow);
    FormPage::finish(layout, privacy);

    connect(reset, &QPushButton::clicked, this, &StatisticsSettingsTab::confirmReset);
    const auto follow = [this](const auto &) { showFigures(); };
    m_bindings.push_back(m_statistics.dictationCount.subscribe(follow));
    m_bindings.push_back(m_statistics.wordCount.subscribe(follow));
    m_bindings.push_back(m_statistics.spokenSeconds.subscribe(follow));
    m_bindings.push_back(m_statistics.firstUse.subscribe(follow));
}

void StatisticsSettingsTab::showFigures()
{
    const StatisticsTabModel figures = StatisticsTabModel::of(m_statistics);
    m_dictations->setText(figures.dictations);
    m_words->setText(figures.words);
    m_average->setText(figures.average);
    m_spoken->setText(figures.spoken);
    m_since->setText(figures.since);
    m_typed->setText(figures.typed);
    m_saved->setText(figures.saved);
}

void StatisticsSettingsTab::confirmReset()
{
    if (m_confirmation)
        return;
    auto *box = new QMessageBox(QMessageBox::Warning, StatisticsTabModel::resetTitle, StatisticsTabModel::resetTitle,
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("resetConfirmation"));
    box->setInformativeText(StatisticsTabModel::resetMessage);
    QPushButton *confirm = box->addButton(QStringLiteral("Zurücksetzen"), QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("confirmReset"));
    QPushButton *cancel = box->addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelReset"));
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::buttonClicked, this, [this, confirm](QAbstractButton *clicked) {
        if (clicked == confirm)
            m_statistics.reset();
    });
    m_confirmation = box;
    box->open();
}
