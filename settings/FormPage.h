#pragma once

#include <QString>

class FormSection;
class QLabel;
class QVBoxLayout;
class QWidget;

// The frame every form-style tab shares: sections top to bottom with the form's padding, the
// last without a divider, and the rest of the height left empty.
namespace FormPage {

// The margin around every settings page, form or list.
inline constexpr int padding = 20;

QVBoxLayout *makeLayout(QWidget *page);
FormSection *addSection(QVBoxLayout *layout, const QString &headline, const QString &footer = QString());
// Ends the form: no divider under the last section, the space below stays empty.
void finish(QVBoxLayout *layout, FormSection *last);
// A caption inside a section (the secondary colour, wrapping).
QLabel *caption(const QString &text, const QString &objectName = QString(), double designPoints = 11);

} // namespace FormPage
