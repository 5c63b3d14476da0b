#include "windows/HistoryView.h"

#include "app/DictationHistory.h"
#include "base/Brand.h"
#include "shell/style/Look.h"
#include "shell/style/SymbolIcon.h"
#include "windows/HistoryListModel.h"
#include "windows/PaneParts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kRowPadding = 4;
constexpr int kLineGap = 2;

// A list row: the short date in bold, the application as a small capsule, the waveform mark
// when a recording was kept, and two lines of preview.
class HistoryRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // No width of its own: the row is as wide as the list, whether or not it scrolls.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        const QFontMetrics top(Look::font(11, QFont::DemiBold));
        const QFontMetrics preview(Look::font(11));
        return {1, 2 * kRowPadding + top.height() + kLineGap + 2 * preview.lineSpacing()};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        base.text.clear();
        base.icon = QIcon();
        option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &base, painter, option.widget);

        const bool selected = option.state & QStyle::State_Selected;
        const QPalette &palette = option.palette;
        const QColor ink = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        QColor secondary = ink;
        secondary.setAlphaF(0.65f);

        painter->save();
        const QRect area = option.rect.adjusted(8, kRowPadding, -8, -kRowPadding);
        const QFont dateFont = Look::font(11, QFont::DemiBold);
        const QFontMetrics dateMetrics(dateFont);
        painter->setFont(dateFont);
        painter->setPen(ink);
        const QString date = index.data(HistoryListModel::dateRole).toString();
        QRect line(area.left(), area.top(), area.width(), dateMetrics.height());
        painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, date);
        int x = area.left() + dateMetrics.horizontalAdvance(date) + 6;

        const QFont badgeFont = Look::font(9);
        const QFontMetrics badgeMetrics(badgeFont);
        const QString app = index.data(HistoryListModel::appRole).toString();
        const QRect badge(x, line.center().y() - badgeMetrics.height() / 2 - 1, badgeMetrics.horizontalAdvance(app) + 10,
                          badgeMetrics.height() + 2);
        QPainterPath capsule;
        capsule.addRoundedRect(badge, badge.height() / 2.0, badge.height() / 2.0);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(capsule, Look::color(Brand::primary.withOpacity(0.12)));
        painter->setFont(badgeFont);
        painter->setPen(selected ? ink : Look::color(Brand::primaryDeep));
        painter->drawText(badge, Qt::AlignCenter, app);
        x = badge.right() + 6;

        if (index.data(HistoryListModel::hasRecordingRole).toBool()) {
            const int side = badgeMetrics.height();
            SymbolIcon::icon(QStringLiteral("waveform"))
                .paint(painter, QRect(x, line.center().y() - side / 2, side, side));
        }

        painter->setFont(Look::font(11));
        painter->setPen(secondary);
        const QFontMetrics previewMetrics(painter->font());
        const QRect text(area.left(), line.bottom() + kLineGap, area.width(), 2 * previewMetrics.lineSpacing());
        painter->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, index.data(HistoryListModel::previewRole).toString());
        painter->restore();
    }
};

} // namespace

HistoryView::HistoryView(HistoryModel &model, QWidget *footer, QWidget *parent) : QWidget(parent), m_model(model)
{
    setMinimumSize(760, 480);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    QWidget *list = makeListPane();
    QWidget *detail = makeDetailPane(footer);
    split->addWidget(list);
    split->addWidget(detail);
    split->setStretchFactor(1, 1);
    split->setSizes({320, 460});
    layout->addWidget(split);

    m_subscriptions.push_back(m_model.history().entries.subscribe([this](const QList<DictationEntry> &) {
        refreshRows();
        refreshDetail();
    }));
    m_subscriptions.push_back(m_model.query.subscribe([this](const QString &) { refreshRows(); }));
    m_subscriptions.push_back(m_model.selection.subscribe([this](const std::optional<DictationEntry> &) {
        refreshDetail();
    }));
    m_subscriptions.push_back(m_model.copied.subscribe([this](bool) { refreshCopyButton(); }));
}

HistoryView::HistoryView(std::unique_ptr<HistoryModel> model, QWidget *footer, QWidget *parent)
    : HistoryView(*model, footer, parent)
{
    m_ownedModel = std::move(model);
}

HistoryView::~HistoryView()
{
    m_subscriptions.clear();
}

QWidget *HistoryView::makeListPane()
{
    auto *pane = new QWidget(this);
    pane->setMinimumWidth(280);
    pane->setMaximumWidth(420);
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const PaneParts::SearchBar search = PaneParts::searchBar(pane, QStringLiteral("Im Verlauf suchen"),
                                                             QStringLiteral("historySearch"), QStringLiteral("historyClear"));
    m_search = search.field;
    m_clear = search.clear;
    column->addWidget(search.bar);
    column->addWidget(PaneParts::divider(pane));

    m_listStack = new QStackedWidget(pane);
    const PaneParts::EmptyState empty =
        PaneParts::emptyState(m_listStack, QStringLiteral("clock.arrow.circlepath"), 26, QStringLiteral("historyEmpty"));
    m_empty = empty.text;
    m_listStack->addWidget(empty.widget);

    m_list = PaneParts::resultList(m_listStack, QStringLiteral("historyList"));
    m_list->setItemDelegate(new HistoryRowDelegate(m_list));
    m_rows = new HistoryListModel(m_model, m_list);
    m_list->setModel(m_rows);
    m_listStack->addWidget(m_list);
    column->addWidget(m_listStack, 1);
    column->addWidget(PaneParts::divider(pane));

    auto *foot = new QWidget(pane);
    auto *footRow = new QHBoxLayout(foot);
    footRow->setContentsMargins(8, 8, 8, 8);
    m_footer = new QLabel(foot);
    m_footer->setObjectName(QStringLiteral("historyFooter"));
    m_footer->setFont(Look::font(10));
    Look::setTextColor(m_footer, Look::secondaryText(m_footer));
    footRow->addWidget(m_footer);
    footRow->addStretch(1);
    m_deleteAll = new QPushButton(QStringLiteral("Alles löschen"), foot);
    m_deleteAll->setObjectName(QStringLiteral("historyDeleteAll"));
    m_deleteAll->setFont(Look::font(11));
    footRow->addWidget(m_deleteAll);
    column->addWidget(foot);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_model.query() != text)
            m_model.query = text;
    });
    connect(m_clear, &QToolButton::clicked, this, [this] { m_model.query = QString(); });
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (!m_updatingList && !m_rows->isChanging())
                    selectRow(current.isValid() ? current.row() : -1);
            });
    connect(m_deleteAll, &QPushButton::clicked, this, &HistoryView::confirmDeleteAll);
    return pane;
}

QWidget *HistoryView::makeDetailPane(QWidget *footer)
{
    m_detailStack = new QStackedWidget(this);
    m_detailStack->setMinimumWidth(380);

    const PaneParts::Placeholder placeholder =
        PaneParts::placeholder(m_detailStack, QStringLiteral("historyPlaceholder"), QStringLiteral("clock.arrow.circlepath"),
                               32, QStringLiteral("Diktat auswählen"), QStringLiteral("historyStorage"), 10);
    m_storage = placeholder.caption;
    m_detailStack->addWidget(placeholder.widget);

    auto *detail = new QWidget(m_detailStack);
    auto *column = new QVBoxLayout(detail);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QWidget(detail);
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(14, 14, 14, 14);
    headerColumn->setSpacing(4);
    m_date = new QLabel(header);
    m_date->setObjectName(QStringLiteral("historyDate"));
    m_date->setFont(Look::font(14, QFont::DemiBold));
    headerColumn->addWidget(m_date);
    m_detailLine = new QLabel(header);
    m_detailLine->setObjectName(QStringLiteral("historyDetailLine"));
    m_detailLine->setTextFormat(Qt::PlainText);
    m_detailLine->setFont(Look::font(11));
    Look::setTextColor(m_detailLine, Look::secondaryText(m_detailLine));
    headerColumn->addWidget(m_detailLine);
    column->addWidget(header);
    column->addWidget(PaneParts::divider(detail));

    m_text = PaneParts::readingText(detail, QStringLiteral("historyText"));
    column->addWidget(m_text, 1);
    column->addWidget(PaneParts::divider(detail));

    auto *buttons = new QWidget(detail);
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(10, 10, 10, 10);
    m_copy = new QPushButton(buttons);
    m_copy->setObjectName(QStringLiteral("historyCopy"));
    buttonRow->addWidget(m_copy);
    m_play = new QPushButton(SymbolIcon::icon(QStringLiteral("play.circle")), QStringLiteral("Aufnahme anhören"), buttons);
    m_play->setObjectName(QStringLiteral("historyPlay"));
    buttonRow->addWidget(m_play);
    buttonRow->addStretch(1);
    m_delete = new QPushButton(SymbolIcon::icon(QStringLiteral("trash")), QStringLiteral("Löschen"), buttons);
    m_delete->setObjectName(QStringLiteral("historyDelete"));
    buttonRow->addWidget(m_delete);
    column->addWidget(buttons);
    PaneParts::addFooter(column, footer, detail);
    m_detailStack->addWidget(detail);

    connect(m_copy, &QPushButton::clicked, this, [this] {
        if (const auto entry = m_model.selection())
            m_model.copy(entry->text);
    });
    connect(m_play, &QPushButton::clicked, this, [this] { m_model.playSelected(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { m_model.deleteSelected(); });
    return m_detailStack;
}

void HistoryView::refreshRows()
{
    if (m_search->text() != m_model.query())
        m_search->setText(m_model.query());
    m_clear->setVisible(!m_model.query().isEmpty());
    // The list model has its rows already; only the current row may need to follow the selection.
    showSelectionInList();
    m_empty->setText(m_model.emptyStateText());
    m_listStack->setCurrentIndex(m_rows->rowCount() == 0 ? 0 : 1);
    m_footer->setText(m_model.footerText());
    m_deleteAll->setEnabled(m_model.deleteAllEnabled());
}

void HistoryView::showSelectionInList()
{
    const std::optional<DictationEntry> selected = m_model.selection();
    const int row = selected ? m_rows->rowOf(selected->id) : -1;
    if (m_list->currentIndex().row() == row && m_list->currentIndex().isValid() == (row >= 0))
        return;
    m_updatingList = true;
    if (row >= 0)
        m_list->setCurrentIndex(m_rows->index(row));
    else
        m_list->setCurrentIndex(QModelIndex());
    m_updatingList = false;
}

void HistoryView::selectRow(int row)
{
    if (const std::optional<DictationEntry> entry = m_rows->entry(row))
        m_model.selection = *entry;
}

void HistoryView::refreshDetail()
{
    m_storage->setText(m_model.storageText());
    const std::optional<DictationEntry> entry = m_model.selection();
    if (!entry) {
        m_detailStack->setCurrentIndex(0);
        showSelectionInList();
        return;
    }
    m_date->setText(HistoryModel::longDate(entry->date));
    m_detailLine->setText(HistoryModel::detailLine(*entry));
    if (m_text->toPlainText() != entry->text)
        m_text->setPlainText(entry->text);
    m_play->setVisible(m_model.recording(*entry).has_value());
    refreshCopyButton();
    m_detailStack->setCurrentIndex(1);
}

void HistoryView::refreshCopyButton()
{
    m_copy->setText(m_model.copyLabel());
    m_copy->setIcon(SymbolIcon::icon(m_model.copySymbol()));
}

void HistoryView::confirmDeleteAll()
{
    if (!m_confirm) {
        m_confirm = new QMessageBox(this);
        m_confirm->setObjectName(QStringLiteral("historyDeleteAllDialog"));
        m_confirm->setIcon(QMessageBox::Warning);
        auto *erase = m_confirm->addButton(QStringLiteral("Alles unwiderruflich löschen"), QMessageBox::DestructiveRole);
        erase->setObjectName(QStringLiteral("historyDeleteAllConfirm"));
        auto *cancel = m_confirm->addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
        cancel->setObjectName(QStringLiteral("historyDeleteAllCancel"));
        m_confirm->setDefaultButton(cancel);
        connect(m_confirm, &QMessageBox::buttonClicked, this, [this, erase](QAbstractButton *button) {
            if (button == erase)
                m_model.deleteAll();
        });
    }
    m_confirm->setText(m_model.deleteAllTitle());
    m_confirm->setInformativeText(m_model.deleteAllMessage());
    m_confirm->open();
}
