#include "settings/LawsSettingsTab.h"

#include "app/AppSettings.h"
#include "legal/LegalUpdateService.h"
#include "settings/FormPage.h"
#include "settings/ListPage.h"
#include "settings/LawsTabModel.h"
#include "settings/SettingsBinding.h"
#include "shell/style/BrandNotice.h"
#include "shell/style/Divider.h"
#include "shell/style/Look.h"
#include "shell/style/SymbolIcon.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kAbbreviationWidth = 74;
constexpr double kRowDividerOpacity = 0.4;

QWidget *lawRow(const LegalManifestEntry &law)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("law_") + law.abbr);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(10);
    auto *abbr = new QLabel(law.abbr, row);
    abbr->setObjectName(QStringLiteral("lawAbbr"));
    abbr->setTextFormat(Qt::PlainText);
    abbr->setFont(Look::font(12, QFont::DemiBold));
    abbr->setFixedWidth(kAbbreviationWidth);
    layout->addWidget(abbr, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *line = new QLabel(LawsTabModel::rowLine(law), row);
    line->setObjectName(QStringLiteral("lawLine"));
    line->setTextFormat(Qt::PlainText);
    line->setFont(Look::font(11));
    texts->addWidget(line);
    texts->addWidget(FormPage::caption(LawsTabModel::rowNote(law), QStringLiteral("lawNote"), 10));
    layout->addLayout(texts, 1);
    return row;
}

} // namespace

LawsSettingsTab::LawsSettingsTab(AppSettings &settings, LegalUpdateService &updates, QWidget *parent)
    : QWidget(parent), m_updates(updates)
{
    QVBoxLayout *layout = ListPage::makeLayout(this);
    ListPage::addHeading(layout, QStringLiteral("Gesetzestexte"));
    m_summary = FormPage::caption(QString(), QStringLiteral("lawsSummary"));
    layout->addWidget(m_summary);
    auto *automatic = new QCheckBox(QStringLiteral("Gesetzesstände selbsttätig aktuell halten"), this);
    automatic->setObjectName(QStringLiteral("updateLawsAutomatically"));
    layout->addWidget(automatic);

    auto *checkRow = new QHBoxLayout;
    checkRow->setSpacing(10);
    m_check = new QPushButton(QStringLiteral("Gesetzesstände jetzt prüfen…"), this);
    m_check->setObjectName(QStringLiteral("checkLawsNow"));
    checkRow->addWidget(m_check);
    m_status = new QWidget(this);
    m_status->setObjectName(QStringLiteral("lawStatus"));
    auto *statusLayout = new QHBoxLayout(m_status);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(4);
    m_statusSymbol = new QLabel(m_status);
    m_statusSymbol->setFixedSize(Look::symbolPixels(11), Look::symbolPixels(11));
    m_statusText = new QLabel(m_status);
    m_statusText->setObjectName(QStringLiteral("lawStatusText"));
    m_statusText->setTextFormat(Qt::PlainText);
    m_statusText->setFont(Look::font(11));
    // A failure names its cause: the line wraps rather than widen the page.
    m_statusText->setWordWrap(true);
    statusLayout->addWidget(m_statusSymbol, 0, Qt::AlignTop);
    statusLayout->addWidget(m_statusText, 1);
    checkRow->addWidget(m_status, 1);
    layout->addLayout(checkRow);

    auto *notice = new BrandNotice(BrandNotice::Tone::neutral, QStringLiteral("lock.shield"), LawsTabModel::portalNotice());
    notice->setObjectName(QStringLiteral("lawPortalNotice"));
    layout->addWidget(notice);
    m_lastChecked = FormPage::caption(QString(), QStringLiteral("lawsLastChecked"));
    layout->addWidget(m_lastChecked);
    ListPage::addDivider(layout);
    ListPage::addHeading(layout, QStringLiteral("Stand der einzelnen Gesetze"));
    auto *rows = new QWidget(this);
    rows->setObjectName(QStringLiteral("lawRows"));
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(4);
    layout->addWidget(rows);
    layout->addWidget(FormPage::caption(LawsTabModel::sourceCaption(), QStringLiteral("lawSource")));
    layout->addStretch(1);

    connect(m_check, &QPushButton::clicked, this, [this] { m_updates.checkNow(); });
    m_bindings.push_back(SettingsBinding::toggle(automatic, settings.updateLawsAutomatically));
    m_bindings.push_back(m_updates.stage.subscribe([this](const LegalUpdateService::Stage &) { showStage(); }));
    m_bindings.push_back(m_updates.laws.subscribe([this](const QList<LegalManifestEntry> &) { showLaws(); }));
    m_bindings.push_back(settings.lawsLastChecked.subscribe(
        [this](const std::optional<QDateTime> &checked) { m_lastChecked->setText(LawsTabModel::lastCheckedLine(checked)); }));
}

void LawsSettingsTab::showStage()
{
    const LegalUpdateService::Stage &stage = m_updates.stage();
    m_check->setEnabled(!LawsTabModel::busy(stage));
    const std::optional<LawsTabModel::Status> status = LawsTabModel::status(stage);
    m_status->setVisible(status.has_value());
    if (!status) {
        m_statusText->clear();
        return;
    }
    const QColor colour = status->colour ? Look::color(*status->colour) : Look::secondaryText(m_statusText);
    m_statusSymbol->setPixmap(
        SymbolIcon::pixmap(status->symbol, Look::symbolPixels(11), colour, m_statusSymbol->devicePixelRatioF()));
    m_statusSymbol->setObjectName(QStringLiteral("symbol:") + status->symbol);
    m_statusText->setText(status->text);
    Look::setTextColor(m_statusText, colour);
}

void LawsSettingsTab::showLaws()
{
    const QList<LegalManifestEntry> &laws = m_updates.laws();
    m_summary->setText(LawsTabModel::summary(laws));
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const LegalManifestEntry &law : laws) {
        m_rows->addWidget(lawRow(law));
        m_rows->addWidget(new Divider(nullptr, kRowDividerOpacity));
    }
}
