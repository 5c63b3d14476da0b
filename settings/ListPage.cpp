#include "settings/ListPage.h"

#include "base/Brand.h"
#include "settings/FormPage.h"
#include "shell/style/Divider.h"
#include "shell/style/Look.h"
#include "shell/style/SectionHeading.h"

#include <QLabel>
#include <QVBoxLayout>

namespace ListPage {

Frame standardFrame()
{
    return {FormPage::padding, int(Brand::Spacing::normal)};
}

QVBoxLayout *makeLayout(QWidget *page, Frame frame)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(frame.padding, frame.padding, frame.padding, frame.padding);
    layout->setSpacing(frame.spacing);
    return layout;
}

void addHeading(QVBoxLayout *layout, const QString &title)
{
    layout->addWidget(new SectionHeading(title));
}

void addHeadline(QVBoxLayout *layout, const QString &title)
{
    auto *heading = new QLabel(title);
    heading->setFont(Look::font(13, QFont::DemiBold));
    layout->addWidget(heading);
}

void addDivider(QVBoxLayout *layout)
{
    layout->addWidget(new Divider);
}

} // namespace ListPage
