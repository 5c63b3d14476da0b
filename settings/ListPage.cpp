#include "settings/ListPage.h"

#include "base/Brand.h"
#include "settings/FormPage.h"
#include "shell/style/Divider.h"
#include "shell/style/SectionHeading.h"

#include <QVBoxLayout>

namespace ListPage {

QVBoxLayout *makeLayout(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(FormPage::padding, FormPage::padding, FormPage::padding, FormPage::padding);
    layout->setSpacing(int(Brand::Spacing::normal));
    return layout;
}

void addHeading(QVBoxLayout *layout, const QString &title)
{
    layout->addWidget(new SectionHeading(title));
}

void addDivider(QVBoxLayout *layout)
{
    layout->addWidget(new Divider);
}

} // namespace ListPage
