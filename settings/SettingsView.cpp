#include "settings/SettingsView.h"

#include "app/AppSettings.h"
#include "platform/services/AudioEngine.h"
#include "settings/AudioSettingsTab.h"
#include "settings/EnhancementSettingsTab.h"
#include "settings/GeneralSettingsTab.h"
#include "settings/LawsSettingsTab.h"
#include "settings/PermissionsSettingsTab.h"
#include "settings/PrivacySettingsTab.h"
#include "settings/ProfilesSettingsTab.h"
#include "settings/SettingsSectionInfo.h"
#include "settings/StatisticsSettingsTab.h"
#include "settings/TextBlocksSettingsTab.h"
#include "settings/TranscriptionSettingsTab.h"
#include "settings/VocabularySettingsTab.h"
#include "shell/style/Divider.h"
#include "shell/style/Look.h"
#include "shell/style/MarrowFootnote.h"
#include "shell/style/SymbolIcon.h"
#include "speech/VocabularyProvider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A list whose ideal width is the sidebar's, between its minimum and maximum.
class SidebarList final : public QListWidget {
public:
    using QListWidget::QListWidget;
    QSize sizeHint() const override { return {SettingsView::sidebarWidth, QListWidget::sizeHint().height()}; }
};

constexpr int kRowPadding = 2;
constexpr int kFooterSidePadding = int(Brand::Spacing::normal);
constexpr int kFooterBottomPadding = 10;
constexpr int kTitlePadding = 20;
} // namespace

SettingsView::SettingsView(SettingsServices services, SettingsSection initialSection, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_initialSection(initialSection)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_sidebar = new SidebarList(this);
    m_sidebar->setObjectName(QStringLiteral("settingsSidebar"));
    m_sidebar->setMinimumWidth(sidebarMinimumWidth);
    m_sidebar->setMaximumWidth(sidebarMaximumWidth);
    m_sidebar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_sidebar->setIconSize(QSize(16, 16));
    m_sidebar->setFrameShape(QFrame::NoFrame);
    m_sidebar->setSpacing(1);
    m_sidebar->setStyleSheet(QStringLiteral("QListWidget { padding: 8px 6px; } QListWidget::item { padding: %1px 4px; }").arg(kRowPadding));
    for (const SettingsSection section : allCases<SettingsSection>()) {
        auto *item = new QListWidgetItem(SymbolIcon::icon(systemImage(section)), title(section), m_sidebar);
        item->setData(Qt::UserRole, rawValue(section));
    }
    layout->addWidget(m_sidebar);
    layout->addWidget(new Divider(Qt::Vertical, this));

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("settingsTitle"));
    m_title->setFont(Look::font(15, QFont::DemiBold));
    m_title->setContentsMargins(kTitlePadding, kTitlePadding - 6, kTitlePadding, 0);
    column->addWidget(m_title);
    m_detail = new QScrollArea(this);
    m_detail->setObjectName(QStringLiteral("settingsDetail"));
    m_detail->setWidgetResizable(true);
    m_detail->setFrameShape(QFrame::NoFrame);
    m_detail->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_detail, 1);
    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("settingsFooter"));
    auto *footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(kFooterSidePadding, 6, kFooterSidePadding, kFooterBottomPadding);
    footerLayout->addWidget(new MarrowFootnote(m_services.workspace, footer));
    footerLayout->addStretch(1);
    column->addWidget(footer);
    layout->addLayout(column, 1);

    connect(m_sidebar, &QListWidget::currentRowChanged, this, [this](int row) {
        const auto cases = allCases<SettingsSection>();
        if (row < 0 || row >= int(cases.size())) {
            m_selection.reset();
        } else {
            if (m_selection == cases[size_t(row)])
                return;
            m_selection = cases[size_t(row)];
        }
        showTab();
    });
    showTab();
}

SettingsView::~SettingsView() = default;

void SettingsView::select(SettingsSection section)
{
    const auto cases = allCases<SettingsSection>();
    const auto it = std::find(cases.begin(), cases.end(), section);
    m_sidebar->setCurrentRow(int(it - cases.begin()));
}

QString SettingsView::navigationTitle() const
{
    return title(m_selection.value_or(SettingsSection::general));
}

void SettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_selection)
        select(m_initialSection);
}

void SettingsView::showTab()
{
    const SettingsSection section = m_selection.value_or(SettingsSection::general);
    std::unique_ptr<QWidget> tab = makeTab(section);
    tab->setObjectName(QStringLiteral("tab_") + rawValue(section));
    m_tab = tab.get();
    // The old tab goes at once, so its probe or ticker stops before the new one starts.
    delete m_detail->takeWidget();
    m_detail->setWidget(tab.release());
    m_title->setText(navigationTitle());
}

std::unique_ptr<QWidget> SettingsView::makeTab(SettingsSection section)
{
    SettingsServices &s = m_services;
    switch (section) {
    case SettingsSection::general:
        return std::make_unique<GeneralSettingsTab>(s.settings, s.generalTab ? s.generalTab() : GeneralTabModel{});
    case SettingsSection::audio:
        return std::make_unique<AudioSettingsTab>(s.settings, s.inputDevices, s.makeAudioEngine());
    case SettingsSection::transcription:
        return std::make_unique<TranscriptionSettingsTab>(s.settings, s.speechModels, s.modelDownload);
    case SettingsSection::enhancement:
        return std::make_unique<EnhancementSettingsTab>(s.settings, s.languageModel);
    case SettingsSection::privacy:
        return std::make_unique<PrivacySettingsTab>(s.settings);
    case SettingsSection::statistics:
        return std::make_unique<StatisticsSettingsTab>(s.statistics);
    case SettingsSection::permissions:
        return std::make_unique<PermissionsSettingsTab>(
            s.permissions, s.desktopReport,
            SpeechModelWay{s.modelDownload, [&settings = s.settings] { return settings.engine(); }});
    case SettingsSection::profiles:
        return std::make_unique<ProfilesSettingsTab>(s.settings, s.workspace);
    case SettingsSection::blocks:
        return std::make_unique<TextBlocksSettingsTab>(s.settings);
    case SettingsSection::vocabulary:
        return std::make_unique<VocabularySettingsTab>(s.settings, VocabularyProvider::shared());
    case SettingsSection::laws:
        return std::make_unique<LawsSettingsTab>(s.settings, s.legalUpdates);
    }
    return std::make_unique<GeneralSettingsTab>(s.settings, s.generalTab ? s.generalTab() : GeneralTabModel{});
}
