#include "settings/ProfilesSettingsTab.h"

#include "app/AppSettings.h"
#include "platform/services/Workspace.h"
#include "settings/FormPage.h"
#include "settings/ListPage.h"
#include "settings/ProfilesListModel.h"
#include "settings/ProfilesTabModel.h"
#include "shell/style/FlowLayout.h"

#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {
constexpr int kMinimumTableHeight = 200;

// The "Stil" column: a picker always shown in each row, whose choice is stored at once.
class StylePickerDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *picker = new QComboBox(parent);
        picker->setObjectName(QStringLiteral("profileStyle_%1").arg(index.row()));
        picker->setAccessibleName(QStringLiteral("Stil"));
        for (const PickerOption<WritingStyle> &option : ProfilesListModel::styleOptions())
            picker->addItem(option.label);
        auto *self = const_cast<StylePickerDelegate *>(this);
        connect(picker, &QComboBox::currentIndexChanged, self, [self, picker] { emit self->commitData(picker); });
        return picker;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *picker = static_cast<QComboBox *>(editor);
        const QSignalBlocker quiet(picker);
        picker->setCurrentIndex(index.data(ProfilesListModel::styleRole).toInt());
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QComboBox *>(editor)->currentIndex(), ProfilesListModel::styleRole);
    }

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        editor->setGeometry(option.rect);
    }

    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        // The view deletes it from the event loop; until then it must not answer for a new row.
        editor->setObjectName(QString());
        QStyledItemDelegate::destroyEditor(editor, index);
    }
};

} // namespace

ProfilesSettingsTab::ProfilesSettingsTab(AppSettings &settings, Workspace &workspace, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_workspace(workspace), m_model(new ProfilesListModel(settings, this))
{
    QVBoxLayout *layout = ListPage::makeLayout(this);
    ListPage::addHeading(layout, QStringLiteral("Stil je Programm"));
    layout->addWidget(FormPage::caption(ProfilesTabModel::explanation, QStringLiteral("profilesExplanation")));

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("profilesTable"));
    m_table->setModel(m_model);
    m_table->setItemDelegateForColumn(ProfilesListModel::styleColumn, new StylePickerDelegate(m_table));
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAlternatingRowColors(true);
    m_table->setShowGrid(false);
    m_table->setMinimumHeight(kMinimumTableHeight);
    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionResizeMode(ProfilesListModel::nameColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(ProfilesListModel::styleColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(ProfilesListModel::polishColumn, QHeaderView::ResizeToContents);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(m_table, 1);

    // A second line for the buttons where the page is narrow (a large font on a small screen).
    auto *buttons = new FlowLayout;
    auto *add = new QPushButton(QStringLiteral("Vordergrund-Programm hinzufügen"), this);
    add->setObjectName(QStringLiteral("addFrontmost"));
    m_remove = new QPushButton(QStringLiteral("Entfernen"), this);
    m_remove->setObjectName(QStringLiteral("removeProfile"));
    auto *restore = new QPushButton(QStringLiteral("Auf Vorgaben zurücksetzen"), this);
    restore->setObjectName(QStringLiteral("restoreProfiles"));
    buttons->addWidget(add);
    buttons->addWidget(m_remove);
    buttons->addStretch();
    buttons->addWidget(restore);
    layout->addLayout(buttons);
    layout->addWidget(FormPage::caption(ProfilesTabModel::footnote, QStringLiteral("profilesFootnote")));

    connect(add, &QPushButton::clicked, this, &ProfilesSettingsTab::addWorkedIn);
    connect(m_remove, &QPushButton::clicked, this, &ProfilesSettingsTab::removeSelected);
    connect(restore, &QPushButton::clicked, this, [this] { m_settings.appProfiles = AppProfile::builtIn(); });
    // Fresh rows clear the view's selection without a signal, so the selected id outlives a
    // restore that takes its row away.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList rows = m_table->selectionModel()->selectedRows();
        setSelection(rows.isEmpty() ? std::nullopt
                                    : std::optional<QString>(rows.first().data(ProfilesListModel::idRole).toString()));
    });
    // Closed while their rows still stand, so that the delegate lets them go.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        for (int row = 0; row < m_model->rowCount(); ++row)
            m_table->closePersistentEditor(m_model->index(row, ProfilesListModel::styleColumn));
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, &ProfilesSettingsTab::showRows);
    setSelection(std::nullopt);
    showRows();
}

void ProfilesSettingsTab::showRows()
{
    for (int row = 0; row < m_model->rowCount(); ++row)
        m_table->openPersistentEditor(m_model->index(row, ProfilesListModel::styleColumn));
    if (const int row = m_selection ? m_model->rowOf(*m_selection) : -1; row >= 0)
        m_table->selectRow(row);
}

void ProfilesSettingsTab::addWorkedIn()
{
    // Pressed inside this window, which is then in front: the application meant is the one the
    // user worked in before it came forward, never this program.
    const std::optional<RunningApplication> app = m_workspace.lastOtherApplication();
    if (auto added = ProfilesTabModel::adding(m_settings.appProfiles(), app, m_settings.writingStyle()))
        m_settings.appProfiles = *added;
    // New or listed before, its row is the one the user sees selected.
    const int row = app && app->bundleIdentifier ? m_model->rowOf(*app->bundleIdentifier) : -1;
    if (row < 0)
        return;
    m_table->selectRow(row);
    m_table->scrollTo(m_model->index(row, ProfilesListModel::nameColumn));
}

void ProfilesSettingsTab::removeSelected()
{
    m_settings.appProfiles = ProfilesTabModel::removing(m_settings.appProfiles(), m_selection);
    m_table->clearSelection();
    setSelection(std::nullopt);
}

void ProfilesSettingsTab::setSelection(std::optional<QString> id)
{
    m_selection = std::move(id);
    m_remove->setEnabled(m_selection.has_value());
}
