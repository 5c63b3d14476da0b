#include "windows/PaneParts.h"

#include "shell/style/Divider.h"
#include "shell/style/Look.h"
#include "shell/style/SymbolIcon.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QScrollArea>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel *symbol(const QString &symbolName, int side, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(SymbolIcon::icon(symbolName).pixmap(side, side));
    return label;
}

} // namespace

namespace PaneParts {

QFrame *divider(QWidget *parent)
{
    return new Divider(parent);
}

SearchBar searchBar(QWidget *parent, const QString &placeholder, const QString &fieldName, const QString &clearName)
{
    auto *bar = new QWidget(parent);
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::AlternateBase));
    bar->setPalette(palette);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(6);
    row->addWidget(symbol(QStringLiteral("magnifyingglass"), 16, bar));
    auto *field = new QLineEdit(bar);
    field->setObjectName(fieldName);
    field->setPlaceholderText(placeholder);
    field->setFrame(false);
    row->addWidget(field, 1);
    auto *clear = new QToolButton(bar);
    clear->setObjectName(clearName);
    clear->setIcon(SymbolIcon::icon(QStringLiteral("xmark.circle.fill")));
    clear->setToolTip(QStringLiteral("Suche leeren"));
    clear->setAutoRaise(true);
    clear->setCursor(Qt::ArrowCursor);
    clear->hide();
    row->addWidget(clear);
    return {bar, field, clear};
}

EmptyState emptyState(QWidget *parent, const QString &symbolName, int symbolSide, const QString &textName)
{
    auto *widget = new QWidget(parent);
    auto *column = new QVBoxLayout(widget);
    column->setSpacing(6);
    column->addStretch(1);
    column->addWidget(symbol(symbolName, symbolSide, widget));
    auto *text = new QLabel(widget);
    text->setObjectName(textName);
    text->setAlignment(Qt::AlignCenter);
    text->setFont(Look::font(12));
    Look::setTextColor(text, Look::secondaryText(text));
    column->addWidget(text);
    column->addStretch(1);
    return {widget, text};
}

namespace {

// The placeholder's stack down to its line: a spacer, the symbol and the line, centred.
QVBoxLayout *placeholderColumn(QWidget *widget, const QString &objectName, const QString &symbolName, int symbolSide,
                               const QString &line, int spacing)
{
    widget->setObjectName(objectName);
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(spacing);
    column->addStretch(1);
    column->addWidget(symbol(symbolName, symbolSide, widget));
    auto *text = new QLabel(line, widget);
    text->setAlignment(Qt::AlignCenter);
    Look::setTextColor(text, Look::secondaryText(text));
    column->addWidget(text);
    return column;
}

QLabel *captionLabel(QWidget *parent)
{
    auto *caption = new QLabel(parent);
    caption->setAlignment(Qt::AlignCenter);
    caption->setTextFormat(Qt::PlainText);
    Look::styleCaption(caption, 10);
    return caption;
}

} // namespace

Placeholder placeholder(QWidget *parent, const QString &objectName, const QString &symbolName, int symbolSide,
                        const QString &line, const QString &captionName, int spacing)
{
    auto *widget = new QWidget(parent);
    QVBoxLayout *column = placeholderColumn(widget, objectName, symbolName, symbolSide, line, spacing);
    QLabel *caption = captionLabel(widget);
    caption->setObjectName(captionName);
    column->addWidget(caption);
    column->addStretch(1);
    return {widget, caption};
}

ListPlaceholder listPlaceholder(QWidget *parent, const QString &objectName, const QString &symbolName, int symbolSide,
                                const QString &line, const QString &listName, int spacing)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(objectName + QStringLiteral("Scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *widget = new QWidget(scroll);
    QVBoxLayout *column = placeholderColumn(widget, objectName, symbolName, symbolSide, line, spacing);
    auto *list = new QWidget(widget);
    list->setObjectName(listName);
    auto *lines = new QVBoxLayout(list);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(spacing);
    column->addWidget(list);
    column->addStretch(1);
    scroll->setWidget(widget);
    return {scroll, list};
}

void showLines(QWidget *list, const QStringList &lines)
{
    for (QLabel *old : list->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        delete old;
    for (const QString &text : lines) {
        QLabel *caption = captionLabel(list);
        caption->setText(text);
        // An entry longer than the pane is wide goes on in a line of its own, never cut off.
        caption->setWordWrap(true);
        list->layout()->addWidget(caption);
    }
}

QListView *resultList(QWidget *parent, const QString &objectName)
{
    auto *list = new QListView(parent);
    list->setObjectName(objectName);
    // Every row has the delegate's one height: the view lays out thousands of rows without asking
    // each, and a row fills the width left beside the vertical scroll bar.
    list->setUniformItemSizes(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setFrameShape(QFrame::NoFrame);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    return list;
}

QPlainTextEdit *readingText(QWidget *parent, const QString &objectName)
{
    auto *text = new QPlainTextEdit(parent);
    text->setObjectName(objectName);
    text->setReadOnly(true);
    text->setFrameShape(QFrame::NoFrame);
    text->setFont(Look::font(12.5));
    text->document()->setDocumentMargin(14);
    return text;
}

void addFooter(QVBoxLayout *column, QWidget *footer, QWidget *parent)
{
    if (!footer)
        return;
    column->addWidget(divider(parent));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(10, 6, 10, 6);
    footer->setParent(parent);
    row->addWidget(footer);
    row->addStretch(1);
    column->addLayout(row);
}

QStringList linesAtMost(const QString &text, const QFont &font, int width, int maxLines)
{
    const QFontMetrics metrics(font);
    width = std::max(width, 1);
    maxLines = std::max(maxLines, 1);
    QStringList lines;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        const QString &paragraph = paragraphs.at(p);
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (int(lines.size()) == maxLines - 1) {
                // The last line there is room for takes the rest, cut to fit when it does not.
                QString rest = paragraph.mid(line.textStart());
                for (qsizetype q = p + 1; q < paragraphs.size(); ++q)
                    rest += QLatin1Char(' ') + paragraphs.at(q);
                rest = rest.trimmed();
                lines << (metrics.horizontalAdvance(rest) <= width ? rest
                                                                    : metrics.elidedText(rest, Qt::ElideRight, width));
                layout.endLayout();
                return lines;
            }
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
    }
    return lines;
}

LinesLabel::LinesLabel(int maxLines, QWidget *parent) : QLabel(parent), m_maxLines(maxLines)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void LinesLabel::setFullText(const QString &text)
{
    m_text = text;
    relayout();
}

QSize LinesLabel::sizeHint() const
{
    const QSize hint = QLabel::sizeHint();
    return {std::min(hint.width(), 200), hint.height()};
}

QSize LinesLabel::minimumSizeHint() const
{
    return {1, QLabel::minimumSizeHint().height()};
}

void LinesLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    relayout();
}

void LinesLabel::relayout()
{
    const QString shown = linesAtMost(m_text, font(), contentsRect().width(), m_maxLines).join(QLatin1Char('\n'));
    if (shown != text()) {
        setText(shown);
        setToolTip(shown == m_text ? QString() : m_text);
    }
}

} // namespace PaneParts
