#pragma once

#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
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

// A list without frame whose rows are painted by a delegate.
QListWidget *resultList(QWidget *parent, const QString &objectName);
// The selected entry's text: read-only, selectable, at reading size.
QPlainTextEdit *readingText(QWidget *parent, const QString &objectName);
// A divider and the product footer under a detail pane; nothing when there is no footer.
void addFooter(QVBoxLayout *column, QWidget *footer, QWidget *parent);

} // namespace PaneParts
