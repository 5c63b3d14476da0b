#include "settings/ProfilesSettingsTab.h"

#include "app/AppSettings.h"
#include "base/Brand.h"
#include "platform/services/Workspace.h"
#include "settings/FormPage.h"
#include "settings/ProfilesTabModel.h"
#include "shell/style/Look.h"
#include "shell/style/SectionHeading.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
constexpr int kPadding = 20;
constexpr int kMinimumTableHeight = 200;

QCheckBox *polishBox(QTableWidget *table, int row)
{
    QWidget *cell = table->cellWidget(row, 2);
    return cell ? cell->findChild<QCheckBox *>() : nullptr;
}

} // namespace

ProfilesSettingsTab::ProfilesSettingsTab(AppSettings &settings, Workspace &workspace, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_workspace(workspace)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(int(Brand::Spacing::normal));
    layout->addWidget(new SectionHeading(QStringLiteral("Stil je Programm")));
    layout->addWidget(FormPage::caption(ProfilesTabModel::explanation, QStringLiteral("profilesExplanation")));

    m_table = new QTableWidget(0, 3, this);
    m_table->setObjectName(QStringLiteral("profilesTable"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Programm"), QStringLiteral("Stil"), QStringLiteral("Feinschliff")});
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAlternatingRowColors(true);
    m_table->setShowGrid(false);
    m_table->setMinimumHeight(kMinimumTableHeight);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(m_table, 1);

    auto *buttons = new QHBoxLayout;
    auto *add = new QPushButton(QStringLiteral("Vordergrund-Programm hinzufügen"), this);
    add->setObjectName(QStringLiteral("addFrontmost"));
    m_remove = new QPushButton(QStringLiteral("Entfernen"), this);
    m_remove->setObjectName(QStringLiteral("removeProfile"));
    auto *restore = new QPushButton(QStringLiteral("Auf Vorgaben zurücksetzen"), this);
    restore->setObjectName(QStringLiteral("restoreProfiles"));
    buttons->addWidget(add);
    buttons->addWidget(m_remove);
    buttons->addStretch(1);
    buttons->addWidget(restore);
    layout->addLayout(buttons);
    layout->addWidget(FormPage::caption(ProfilesTabModel::footnote, QStringLiteral("profilesFootnote")));

    connect(add, &QPushButton::clicked, this, &ProfilesSettingsTab::addWorkedIn);
    connect(m_remove, &QPushButton::clicked, this, &ProfilesSettingsTab::removeSelected);
    connect(restore, &QPushButton::clicked, this, [this] { m_settings.appProfiles = AppProfile::builtIn(); });
    connect(m_table, &QTableWidget::itemSelectionChanged, this, [this] {
        if (m_rebuilding)
            return;
        const QList<QTableWidgetItem *> chosen = m_table->selectedItems();
        if (chosen.isEmpty())
            setSelection(std::nullopt);
        else
            setSelection(m_table->item(chosen.first()->row(), 0)->data(Qt::UserRole).toString());
    });
    setSelection(std::nullopt);
    m_bindings.push_back(m_settings.appProfiles.subscribe([this](const QList<AppProfile> &) { showProfiles(); }));
}

void ProfilesSettingsTab::showProfiles()
{
    const QList<AppProfile> &profiles = m_settings.appProfiles();
    QStringList ids;
    for (const AppProfile &profile : profiles)
        ids << profile.id();
    const QList<PickerOption<WritingStyle>> options = ProfilesTabModel::styleOptions();

    // Cell edits come back here while their control is still signalling: the rows stay, only
    // their values follow. Adding, removing and restoring make the rows afresh.
    if (ids != m_shownIds) {
        m_rebuilding = true;
        m_shownIds = ids;
        // The old cells' controls go later (the table deletes them from the event loop); until
        // then they must not answer for the new rows.
        for (QObject *old : m_table->findChildren<QObject *>(QRegularExpression(QStringLiteral("^profile(Style|Polish)_"))))
            old->setObjectName(QString());
        m_table->clearContents();
        m_table->setRowCount(int(profiles.size()));
        for (int row = 0; row < int(profiles.size()); ++row) {
            const AppProfile &shown = profiles[row];
            auto *name = new QTableWidgetItem(ProfilesTabModel::shownName(shown));
            name->setData(Qt::UserRole, shown.id());
            name->setToolTip(shown.id());
            m_table->setItem(row, 0, name);

            auto *style = new QComboBox;
            style->setObjectName(QStringLiteral("profileStyle_%1").arg(row));
            style->setAccessibleName(QStringLiteral("Stil"));
            for (const PickerOption<WritingStyle> &option : options)
                style->addItem(option.label);
            connect(style, &QComboBox::currentIndexChanged, this, [this, shown, options](int index) {
                if (index < 0 || index >= options.size())
                    return;
                AppProfile value = ProfilesTabModel::row(m_settings.appProfiles(), shown);
                value.style = options[index].value;
                if (auto written = ProfilesTabModel::writingRow(m_settings.appProfiles(), shown.id(), value))
                    m_settings.appProfiles = *written;
            });
            m_table->setCellWidget(row, 1, style);

            auto *cell = new QWidget;
            auto *cellLayout = new QHBoxLayout(cell);
            cellLayout->setContentsMargins(8, 0, 8, 0);
            auto *polish = new QCheckBox(cell);
            polish->setObjectName(QStringLiteral("profilePolish_%1").arg(row));
            polish->setAccessibleName(QStringLiteral("Feinschliff"));
            cellLayout->addWidget(polish);
            cellLayout->addStretch(1);
            connect(polish, &QCheckBox::toggled, this, [this, shown](bool on) {
                AppProfile value = ProfilesTabModel::row(m_settings.appProfiles(), shown);
                value.polishEnabled = on;
                if (auto written = ProfilesTabModel::writingRow(m_settings.appProfiles(), shown.id(), value))
                    m_settings.appProfiles = *written;
            });
            m_table->setCellWidget(row, 2, cell);
        }
        m_table->clearSelection();
        for (int row = 0; row < int(profiles.size()); ++row) {
            if (m_selection && profiles[row].id() == *m_selection) {
                m_table->selectRow(row);
                break;
            }
        }
        m_rebuilding = false;
    }
    for (int row = 0; row < int(profiles.size()); ++row) {
        const AppProfile stored = ProfilesTabModel::row(profiles, profiles[row]);
        if (auto *style = qobject_cast<QComboBox *>(m_table->cellWidget(row, 1))) {
            const QSignalBlocker quiet(style);
            style->setCurrentIndex(optionIndex(options, stored.style));
        }
        if (QCheckBox *polish = polishBox(m_table, row)) {
            const QSignalBlocker quiet(polish);
            polish->setChecked(stored.polishEnabled);
        }
    }
}

void ProfilesSettingsTab::addWorkedIn()
{
    // Pressed inside this window, which is then in front: the application meant is the one the
    // user worked in before it came forward, never this program.
    if (auto added = ProfilesTabModel::adding(m_settings.appProfiles(), m_workspace.lastOtherApplication(),
                                              m_settings.writingStyle()))
        m_settings.appProfiles = *added;
}

void ProfilesSettingsTab::removeSelected()
{
    m_settings.appProfiles = ProfilesTabModel::removing(m_settings.appProfiles(), m_selection);
    setSelection(std::nullopt);
    const QSignalBlocker quiet(m_table);
    m_table->clearSelection();
}

void ProfilesSettingsTab::setSelection(std::optional<QString> id)
{
    m_selection = std::move(id);
    m_remove->setEnabled(m_selection.has_value());
}
