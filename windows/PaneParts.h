#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>

class QFrame;
class QFont;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QToolButton;
class QVBoxLayout;
class QWidget;

// The pieces the two list-beside-detail windows (history, law lookup) share, so both look alike.
namespace PaneParts {

QFrame *divider(QWidget *parent);

// The tinted search bar over a result list: magnifying glass, a frameless field, a clear button
// (hidden until there is something to clear).
struct SearchBar {
    QWidget *bar;
    QLineEdit *field;
    QToolButton *clear;
};
SearchBar searchBar(QWidget *parent, const QString &placeholder, const QString &fieldName, const QString &clearName);

// A centred symbol above one secondary line; `text` is the line to fill in.
struct EmptyState {
    QWidget *widget;
    QLabel *text;
};
EmptyState emptyState(QWidget *parent, const QString &symbolName, int symbolSide, const QString &textName);

// A detail pane's placeholder: a centred symbol, a secondary line and a caption below it.
struct Placeholder {
    QWidget *widget;
    QLabel *caption;
};
Placeholder placeholder(QWidget *parent, const QString &objectName, const QString &symbolName, int symbolSide,
                        const QString &line, const QString &captionName, int spacing);

// The same stack with a list of captions under the line, each its own line at the stack's spacing;
// the whole stack scrolls where the pane is lower than it. `list` takes its lines from showLines().
struct ListPlaceholder {
    QWidget *widget;
    QWidget *list;
};
ListPlaceholder listPlaceholder(QWidget *parent, const QString &objectName, const QString &symbolName, int symbolSide,
                                const QString &line, const QString &listName, int spacing);
void showLines(QWidget *list, const QStringList &lines);

// A list without frame whose rows are painted by a delegate.
QListView *resultList(QWidget *parent, const QString &objectName);
// The selected entry's text: read-only, selectable, at reading size.
QPlainTextEdit *readingText(QWidget *parent, const QString &objectName);
// A divider and the product footer under a detail pane; nothing when there is no footer.
void addFooter(QVBoxLayout *column, QWidget *footer, QWidget *parent);

// The text broken at word boundaries into lines of at most `width` pixels, at most `maxLines` of
// them (at least one); when it needs more, the last line ends with "…". Line feeds break too.
QStringList linesAtMost(const QString &text, const QFont &font, int width, int maxLines);

// A plain-text label of at most a few lines at its current width, cut with "…" beyond them.
class LinesLabel final : public QLabel {
public:
    LinesLabel(int maxLines, QWidget *parent);
    void setFullText(const QString &text);
    QString fullText() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    const int m_maxLines;
    QString m_text;
};

} // namespace PaneParts
