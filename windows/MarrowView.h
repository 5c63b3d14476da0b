#pragma once

#include <QWidget>

class Workspace;

// The sibling-product window's content: a dark header band with the maker's name, a headline,
// four feature bullets, a link to the maker's web site and "Schließen" (also Escape).
class MarrowView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int fixedWidth = 460;

    // The workspace must outlive the view.
    explicit MarrowView(Workspace &workspace, QWidget *parent = nullptr);

signals:
    // "Schließen" or Escape; the link never closes the window.
    void closeRequested();
};
