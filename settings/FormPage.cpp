#include "settings/FormPage.h"

#include "shell/style/FormSection.h"
#include "shell/style/Look.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int kSectionSpacing = 4;
} // namespace

namespace FormPage {

QVBoxLayout *makeLayout(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(kSectionSpacing);
    return layout;
}

FormSection *addSection(QVBoxLayout *layout, const QString &headline, const QString &footer)
{
    auto *section = new FormSection(headline);
    if (!footer.isEmpty())
        section->setFooter(footer);
    layout->addWidget(section);
    return section;
}

void finish(QVBoxLayout *layout, FormSection *last)
{
    last->setDividerVisible(false);
    layout->addStretch(1);
}

QLabel *caption(const QString &text, const QString &objectName, double designPoints)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(objectName);
    Look::styleCaption(label, designPoints);
    return label;
}

} // namespace FormPage
