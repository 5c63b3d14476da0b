#pragma once

#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

// The frame every list-style tab shares (profiles, text blocks, vocabulary, laws, permissions):
// the padding of the form tabs, one spacing between headings, captions, lists and button rows,
// and headings and dividers of one kind.
namespace ListPage {

QVBoxLayout *makeLayout(QWidget *page);
// A heading with the accent bar, for the page or a later part of it.
void addHeading(QVBoxLayout *layout, const QString &title);
// The line between two parts of the page.
void addDivider(QVBoxLayout *layout);

} // namespace ListPage
