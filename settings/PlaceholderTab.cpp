#include "settings/PlaceholderTab.h"

#include "shell/style/Look.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int kPadding = 20;
} // namespace

PlaceholderTab::PlaceholderTab(const QString &title, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    auto *text = new QLabel(QStringLiteral("Der Bereich „") + title + QStringLiteral("“ folgt in einer späteren Fassung."), this);
    text->setObjectName(QStringLiteral("placeholderText"));
    text->setTextFormat(Qt::PlainText);
    Look::styleCaption(text, 13);
    layout->addWidget(text);
    layout->addStretch(1);
}
