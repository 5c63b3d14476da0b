#pragma once

#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

// The frame every list-style tab shares (profiles, text blocks, vocabulary, laws, permissions):
// the padding of the form tabs and the normal spacing unless a tab's design names its own, and
// headings and dividers of one kind.
namespace ListPage {

struct Frame {
    int padding;
    int spacing;
};
// Profiles, text blocks and laws.
Frame standardFrame();
// The vocabulary tab's stack is tighter; the permissions tab's rows stand further apart and in.
inline constexpr Frame vocabularyFrame{20, 12};
inline constexpr Frame permissionsFrame{24, 14};

QVBoxLayout *makeLayout(QWidget *page, Frame frame = standardFrame());
// A heading with the accent bar, for the page or a later part of it.
void addHeading(QVBoxLayout *layout, const QString &title);
// A plain heading in the headline font, for a part of a page that has no section heading.
void addHeadline(QVBoxLayout *layout, const QString &title);
// The line between two parts of the page.
void addDivider(QVBoxLayout *layout);

} // namespace ListPage
