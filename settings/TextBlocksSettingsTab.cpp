#include "settings/TextBlocksSettingsTab.h"

#include "app/AppSettings.h"
#include "settings/FormPage.h"
#include "settings/ListPage.h"
#include "settings/TextBlocksListModel.h"
#include "settings/TextBlocksTabModel.h"
#include "shell/style/Look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QItemSelectionModel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
constexpr int kListWidth = 180;
constexpr int kListHeight = 220;
constexpr int kEditorCornerRadius = 4;
// The faintest of the text tones (a quaternary label): about a fifth of the text colour.
constexpr int kEditorBorderAlpha = 46;
constexpr int kEditorMinimumHeight = 190;

} // namespace

TextBlocksSettingsTab::TextBlocksSettingsTab(AppSettings &settings, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_model(new TextBlocksListModel(settings, this))
{
    QVBoxLayout *layout = ListPage::makeLayout(this);
    ListPage::addHeading(layout, QStringLiteral("Textbausteine"));
    layout->addWidget(FormPage::caption(TextBlocksTabModel::explanation, QStringLiteral("blocksExplanation")));

    auto *columns = new QHBoxLayout;
    columns->setSpacing(12);
    auto *left = new QVBoxLayout;
    left->setSpacing(6);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("blockList"));
    m_list->setModel(m_model);
    m_list->setFixedSize(kListWidth, kListHeight);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    left->addWidget(m_list);
    auto *addRow = new QWidget(this);
    addRow->setFixedWidth(kListWidth);
    auto *addLayout = new QHBoxLayout(addRow);
    addLayout->setContentsMargins(0, 0, 0, 0);
    addLayout->setSpacing(4);
    m_newName = new QLineEdit(addRow);
    m_newName->setObjectName(QStringLiteral("newBlockName"));
    m_newName->setPlaceholderText(QStringLiteral("Neuer Name"));
    m_newName->setClearButtonEnabled(false);
    m_add = new QPushButton(QStringLiteral("+"), addRow);
    m_add->setObjectName(QStringLiteral("addBlock"));
    m_add->setAccessibleName(QStringLiteral("Baustein hinzufügen"));
    m_remove = new QPushButton(QStringLiteral("\u2212"), addRow);
    m_remove->setObjectName(QStringLiteral("removeBlock"));
    m_remove->setAccessibleName(QStringLiteral("Baustein entfernen"));
    for (QPushButton *button : {m_add, m_remove}) {
        const int side = button->sizeHint().height();
        button->setFixedWidth(side + 4);
    }
    addLayout->addWidget(m_newName, 1);
    addLayout->addWidget(m_add);
    addLayout->addWidget(m_remove);
    left->addWidget(addRow);
    left->addStretch(1);
    columns->addLayout(left);

    auto *right = new QVBoxLayout;
    right->setSpacing(6);
    m_detail = new QStackedWidget(this);
    auto *editorPage = new QWidget(m_detail);
    auto *editorLayout = new QVBoxLayout(editorPage);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->setSpacing(6);
    m_name = new QLabel(editorPage);
    m_name->setObjectName(QStringLiteral("blockName"));
    m_name->setTextFormat(Qt::PlainText);
    m_name->setFont(Look::font(13, QFont::DemiBold));
    m_editor = new QPlainTextEdit(editorPage);
    m_editor->setObjectName(QStringLiteral("blockContent"));
    m_editor->setFont(Look::font(12));
    m_editor->setMinimumHeight(kEditorMinimumHeight);
    // A hairline in a faint text colour, rounded: the editor stands out without a sunken frame.
    QColor line = m_editor->palette().color(QPalette::WindowText);
    line.setAlpha(kEditorBorderAlpha);
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit#blockContent { border: 1px solid rgba(%1, %2, %3, %4); "
                                           "border-radius: %5px; }")
                                .arg(line.red())
                                .arg(line.green())
                                .arg(line.blue())
                                .arg(line.alpha())
                                .arg(kEditorCornerRadius));
    editorLayout->addWidget(m_name);
    editorLayout->addWidget(m_editor, 1);
    auto *emptyPage = new QWidget(m_detail);
    auto *emptyLayout = new QVBoxLayout(emptyPage);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    auto *empty = new QLabel(TextBlocksTabModel::nothingSelected, emptyPage);
    empty->setObjectName(QStringLiteral("noBlockSelected"));
    empty->setAlignment(Qt::AlignCenter);
    Look::setTextColor(empty, Look::secondaryText(empty));
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(empty);
    emptyLayout->addStretch(1);
    m_detail->addWidget(editorPage);
    m_detail->addWidget(emptyPage);
    right->addWidget(m_detail, 1);
    right->addWidget(FormPage::caption(TextBlocksTabModel::placeholderCaption(), QStringLiteral("placeholderCaption")));
    columns->addLayout(right, 1);
    layout->addLayout(columns);

    auto *restoreRow = new QHBoxLayout;
    auto *restore = new QPushButton(QStringLiteral("Auf Vorgaben zurücksetzen"), this);
    restore->setObjectName(QStringLiteral("restoreBlocks"));
    Look::makeSmall(restore);
    restoreRow->addWidget(restore);
    restoreRow->addStretch(1);
    layout->addLayout(restoreRow);
    layout->addStretch(1);

    connect(m_newName, &QLineEdit::textChanged, this,
            [this](const QString &typed) { m_add->setEnabled(TextBlocksTabModel::canAdd(typed)); });
    connect(m_newName, &QLineEdit::returnPressed, this, &TextBlocksSettingsTab::addBlock);
    connect(m_add, &QPushButton::clicked, this, &TextBlocksSettingsTab::addBlock);
    connect(m_remove, &QPushButton::clicked, this, &TextBlocksSettingsTab::removeSelected);
    connect(restore, &QPushButton::clicked, this, [this] { m_settings.textBlocks = TextBlock::builtIn(); });
    // Fresh rows clear the list's selection without a signal, so the selected id outlives a
    // restore that takes its row away.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList rows = m_list->selectionModel()->selectedRows();
        setSelection(rows.isEmpty() ? std::nullopt
                                    : std::optional<QString>(rows.first().data(TextBlocksListModel::idRole).toString()));
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, &TextBlocksSettingsTab::showSelected);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &TextBlocksSettingsTab::showSelected);
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        if (auto written = TextBlocksTabModel::withContent(m_settings.textBlocks(), m_selection, m_editor->toPlainText()))
            m_settings.textBlocks = *written;
    });

    m_add->setEnabled(false);
    setSelection(std::nullopt);
}

void TextBlocksSettingsTab::showSelected()
{
    if (const int row = m_selection ? m_model->rowOf(*m_selection) : -1; row >= 0)
        m_list->setCurrentIndex(m_model->index(row));
    else
        m_list->clearSelection();

    const std::optional<TextBlock> block = TextBlocksTabModel::selected(m_settings.textBlocks(), m_selection);
    if (!block) {
        m_detail->setCurrentIndex(1);
        return;
    }
    m_name->setText(block->name);
    // Only a change made elsewhere is put in: the user's own typing is already there.
    if (m_editor->toPlainText() != block->content) {
        const QSignalBlocker quiet(m_editor);
        m_editor->setPlainText(block->content);
    }
    m_detail->setCurrentIndex(0);
}

void TextBlocksSettingsTab::addBlock()
{
    const std::optional<TextBlocksTabModel::Added> added = TextBlocksTabModel::adding(m_settings.textBlocks(), m_newName->text());
    if (!added)
        return;
    m_selection = added->selection;
    m_settings.textBlocks = added->blocks;
    m_newName->clear();
    setSelection(added->selection);
}

void TextBlocksSettingsTab::removeSelected()
{
    const std::optional<QString> removed = m_selection;
    setSelection(std::nullopt);
    m_settings.textBlocks = TextBlocksTabModel::removing(m_settings.textBlocks(), removed);
}

void TextBlocksSettingsTab::setSelection(std::optional<QString> id)
{
    m_selection = std::move(id);
    m_remove->setEnabled(m_selection.has_value());
    showSelected();
}
