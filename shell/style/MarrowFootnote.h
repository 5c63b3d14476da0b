#pragma once

#include <QWidget>

class LinkButton;
class Workspace;

// The product footer line: an accent bar, the product name and the link to the maker's web site,
// opened in the desktop's browser. It adds no padding of its own; callers place it.
class MarrowFootnote final : public QWidget {
    Q_OBJECT
public:
    // The workspace must outlive the footer.
    explicit MarrowFootnote(Workspace &workspace, QWidget *parent = nullptr);

    LinkButton *link() const { return m_link; }

private:
    LinkButton *m_link;
};
