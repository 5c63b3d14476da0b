#include "Shots.h"

#include "shell/style/FormSection.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace {

// The shared form section, as the settings tabs use it.
std::unique_ptr<QWidget> formSection()
{
    auto page = std::make_unique<QWidget>();
    page->resize(560, 200);
    auto *layout = new QVBoxLayout(page.get());
    auto *section = new FormSection(QStringLiteral("Allgemein"));
    section->addRow(new QCheckBox(QStringLiteral("Beispielschalter")));
    section->setFooter(QStringLiteral("Eine erklärende Fußzeile unter dem Abschnitt."));
    layout->addWidget(section);
    layout->addStretch(1);
    return page;
}

const ShotRegistration shots({{QStringLiteral("shell-form-section"), formSection}});

} // namespace
