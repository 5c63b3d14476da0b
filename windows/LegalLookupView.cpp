#include "windows/LegalLookupView.h"

#include "base/Brand.h"
#include "shell/style/FlowLayout.h"
#include "shell/style/Look.h"
#include "shell/style/SymbolIcon.h"
#include "windows/LegalHitListModel.h"
#include "windows/PaneParts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QListView>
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
constexpr int kRowSpacing = 2;
constexpr int kTitleLines = 2;

QFont headingFont()
{
    return Look::font(12, QFont::DemiBold);
}

QFont titleFont()
{
    return Look::font(11);
}

// The width a row's texts have: the list's, inside the row's margins.
int textWidth(const QStyleOptionViewItem &option)
{
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    const int width = view ? view->viewport()->width() : option.rect.width();
    return width - 16;
}

// A result row: the heading in bold with the "Betreuung" badge for sections in a priority range,
// and the title on up to two lines, cut with "…" beyond them. A row is as high as its lines, so
// that the gaps between rows are the same.
class LegalHitDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QFontMetrics top(headingFont());
        const QFontMetrics title(titleFont());
        const auto lines = PaneParts::linesAtMost(index.data(LegalHitListModel::titleRole).toString(), titleFont(),
                                                  textWidth(option), kTitleLines)
                               .size();
        return {1, 2 * kRowPadding + top.height() + kRowSpacing + int(lines) * title.lineSpacing()};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        base.text.clear();
        option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &base, painter, option.widget);

        const bool selected = option.state & QStyle::State_Selected;
        const QColor ink = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        QColor secondary = ink;
        secondary.setAlphaF(0.65f);

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect area = option.rect.adjusted(8, kRowPadding, -8, -kRowPadding);
        const QFontMetrics headingMetrics(headingFont());
        const QString heading = index.data(LegalHitListModel::headingRole).toString();
        const QRect line(area.left(), area.top(), area.width(), headingMetrics.height());
        painter->setFont(headingFont());
        painter->setPen(ink);
        painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, heading);

        if (index.data(LegalHitListModel::priorityRole).toBool()) {
            const QFont badgeFont = Look::font(9, QFont::Medium);
            const QFontMetrics badgeMetrics(badgeFont);
            const QString badgeText = QStringLiteral("Betreuung");
            const QRect badge(area.left() + headingMetrics.horizontalAdvance(heading) + 6,
                              line.center().y() - badgeMetrics.height() / 2 - 1,
                              badgeMetrics.horizontalAdvance(badgeText) + 10, badgeMetrics.height() + 2);
            QPainterPath capsule;
            capsule.addRoundedRect(badge, badge.height() / 2.0, badge.height() / 2.0);
            painter->fillPath(capsule, Look::color(Brand::primary.withOpacity(0.14)));
            painter->setFont(badgeFont);
            painter->setPen(selected ? ink : Look::color(Brand::primaryDeep));
            painter->drawText(badge, Qt::AlignCenter, badgeText);
        }

        painter->setFont(titleFont());
        painter->setPen(secondary);
        const QFontMetrics titleMetrics(titleFont());
        const QStringList lines = PaneParts::linesAtMost(index.data(LegalHitListModel::titleRole).toString(),
                                                         titleFont(), textWidth(option), kTitleLines);
        int top = line.bottom() + 1 + kRowSpacing;
        for (const QString &text : lines) {
            painter->drawText(QRect(area.left(), top, area.width(), titleMetrics.lineSpacing()),
                              Qt::AlignLeft | Qt::AlignTop, text);
            top += titleMetrics.lineSpacing();
        }
        painter->restore();
    }
};

} // namespace

LegalLookupView::LegalLookupView(LegalLookupModel &model, QWidget *footer, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    setMinimumSize(720, 460);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    split->addWidget(makeResultPane());
    split->addWidget(makeDetailPane(footer));
    split->setStretchFactor(1, 1);
    split->setSizes({290, 530});
    layout->addWidget(split);

    m_subscriptions.push_back(m_model.query.subscribe([this](const QString &query) {
        if (m_search->text() != query)
            m_search->setText(query);
        m_clear->setVisible(!query.isEmpty());
        refreshEmptyState();
    }));
    m_subscriptions.push_back(m_model.searching.subscribe([this](bool) { refreshEmptyState(); }));
    m_subscriptions.push_back(m_model.corpusEmpty.subscribe([this](bool) { refreshEmptyState(); }));
    m_subscriptions.push_back(m_model.hits.subscribe([this](const QList<LegalHit> &) { refreshHits(); }));
    m_subscriptions.push_back(m_model.selection.subscribe([this](const std::optional<LegalHit> &) {
        refreshDetail();
    }));
    m_subscriptions.push_back(m_model.copied.subscribe([this](bool) { refreshCopyButton(); }));
    m_subscriptions.push_back(m_model.summary.subscribe([this](const QStringList &lines) {
        PaneParts::showLines(m_summary, lines);
    }));
}

LegalLookupView::LegalLookupView(std::unique_ptr<LegalLookupModel> model, QWidget *footer, QWidget *parent)
    : LegalLookupView(*model, footer, parent)
{
    m_ownedModel = std::move(model);
}

LegalLookupView::~LegalLookupView()
{
    m_subscriptions.clear();
}

void LegalLookupView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model.windowShown();
    m_insert->setEnabled(m_model.canInsert());
}

QWidget *LegalLookupView::makeResultPane()
{
    auto *pane = new QWidget(this);
    pane->setMinimumWidth(250);
    pane->setMaximumWidth(380);
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const PaneParts::SearchBar search = PaneParts::searchBar(pane, QStringLiteral("§ oder Stichwort, z. B. 1814 BGB"),
                                                             QStringLiteral("lawSearch"), QStringLiteral("lawClear"));
    m_search = search.field;
    m_clear = search.clear;
    column->addWidget(search.bar);
    column->addWidget(PaneParts::divider(pane));

    m_resultStack = new QStackedWidget(pane);
    const PaneParts::EmptyState empty =
        PaneParts::emptyState(m_resultStack, QStringLiteral("book.closed"), 26, QStringLiteral("lawEmpty"));
    m_empty = empty.text;
    m_resultStack->addWidget(empty.widget);
    m_list = PaneParts::resultList(m_resultStack, QStringLiteral("lawHits"));
    // Rows are as high as their titles' lines at the list's width.
    m_list->setUniformItemSizes(false);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setItemDelegate(new LegalHitDelegate(m_list));
    m_rows = new LegalHitListModel(m_model, m_list);
    m_list->setModel(m_rows);
    m_resultStack->addWidget(m_list);
    column->addWidget(m_resultStack, 1);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { m_model.setQuery(text); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { m_model.searchNow(); });
    connect(m_clear, &QToolButton::clicked, this, [this] { m_model.clear(); });
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        if (m_updatingList || !current.isValid())
            return;
        if (const std::optional<LegalHit> hit = m_rows->hit(current.row()))
            m_model.select(*hit);
    });
    return pane;
}

QWidget *LegalLookupView::makeDetailPane(QWidget *footer)
{
    m_detailStack = new QStackedWidget(this);
    m_detailStack->setMinimumWidth(380);

    const PaneParts::ListPlaceholder placeholder =
        PaneParts::listPlaceholder(m_detailStack, QStringLiteral("lawPlaceholder"), QStringLiteral("text.book.closed"), 34,
                                   QStringLiteral("Paragraph auswählen"), QStringLiteral("lawSummary"), 8);
    m_summary = placeholder.list;
    m_detailStack->addWidget(placeholder.widget);

    auto *detail = new QWidget(m_detailStack);
    auto *column = new QVBoxLayout(detail);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QWidget(detail);
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(14, 14, 14, 14);
    headerColumn->setSpacing(4);
    m_heading = new QLabel(header);
    m_heading->setObjectName(QStringLiteral("lawHeading"));
    m_heading->setTextFormat(Qt::PlainText);
    m_heading->setFont(Look::font(17, QFont::DemiBold));
    headerColumn->addWidget(m_heading);
    m_title = new QLabel(header);
    m_title->setObjectName(QStringLiteral("lawTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setFont(Look::font(13));
    headerColumn->addWidget(m_title);
    m_path = new PaneParts::LinesLabel(2, header);
    m_path->setObjectName(QStringLiteral("lawPath"));
    Look::styleCaption(m_path, 10);
    headerColumn->addWidget(m_path);
    column->addWidget(header);
    column->addWidget(PaneParts::divider(detail));

    m_text = PaneParts::readingText(detail, QStringLiteral("lawText"));
    column->addWidget(m_text, 1);
    column->addWidget(PaneParts::divider(detail));

    // The insert button goes to a line of its own where the pane is narrow (a tiled window, a
    // large font) rather than being cut off.
    auto *buttons = new QWidget(detail);
    auto *buttonRow = new FlowLayout(buttons);
    buttonRow->setContentsMargins(10, 10, 10, 10);
    m_copy = new QPushButton(buttons);
    m_copy->setObjectName(QStringLiteral("lawCopy"));
    buttonRow->addWidget(m_copy);
    m_citation = new QPushButton(SymbolIcon::icon(QStringLiteral("quote.opening")), QStringLiteral("Nur Fundstelle"), buttons);
    m_citation->setObjectName(QStringLiteral("lawCopyCitation"));
    buttonRow->addWidget(m_citation);
    buttonRow->addStretch();
    m_insert = new QPushButton(SymbolIcon::icon(QStringLiteral("text.cursor")), QStringLiteral("An Cursorposition einfügen"),
                               buttons);
    m_insert->setObjectName(QStringLiteral("lawInsert"));
    m_insert->setDefault(true);
    Look::makeProminent(m_insert, Brand::primary);
    buttonRow->addWidget(m_insert);
    column->addWidget(buttons);
    PaneParts::addFooter(column, footer, detail);
    m_detailStack->addWidget(detail);

    connect(m_copy, &QPushButton::clicked, this, [this] { m_model.copyFullText(); });
    connect(m_citation, &QPushButton::clicked, this, [this] { m_model.copyCitation(); });
    connect(m_insert, &QPushButton::clicked, this, [this] { m_model.insertAtCursor(); });
    return m_detailStack;
}

void LegalLookupView::refreshEmptyState()
{
    m_empty->setText(m_model.emptyStateText());
}

void LegalLookupView::refreshHits()
{
    // The list model has the new hits already; the current row follows the selection.
    showSelectionInList();
    m_resultStack->setCurrentIndex(m_rows->rowCount() == 0 ? 0 : 1);
    refreshEmptyState();
}

void LegalLookupView::showSelectionInList()
{
    const std::optional<LegalHit> hit = m_model.selection();
    const int row = hit ? m_rows->rowOf(*hit) : -1;
    if (m_list->currentIndex().isValid() == (row >= 0) && m_list->currentIndex().row() == row)
        return;
    m_updatingList = true;
    m_list->setCurrentIndex(row >= 0 ? m_rows->index(row) : QModelIndex());
    m_updatingList = false;
}

void LegalLookupView::refreshDetail()
{
    const std::optional<LegalHit> hit = m_model.selection();
    m_insert->setEnabled(m_model.canInsert());
    showSelectionInList();
    if (!hit) {
        m_detailStack->setCurrentIndex(0);
        return;
    }
    m_heading->setText(LegalLookupModel::heading(*hit));
    m_title->setText(hit->section.title);
    m_title->setVisible(!hit->section.title.isEmpty());
    m_path->setFullText(hit->section.path);
    m_path->setVisible(!hit->section.path.isEmpty());
    m_text->setPlainText(hit->section.text);
    refreshCopyButton();
    m_detailStack->setCurrentIndex(1);
}

void LegalLookupView::refreshCopyButton()
{
    m_copy->setText(m_model.copyLabel());
    m_copy->setIcon(SymbolIcon::icon(m_model.copySymbol()));
}
