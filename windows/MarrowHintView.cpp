#include "windows/MarrowHintView.h"

#include "base/Brand.h"
#include "shell/style/BrandTile.h"
#include "shell/style/Look.h"
#include "windows/MarrowContent.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

MarrowHintView::MarrowHintView(QWidget *parent) : VisualEffectView(int(Brand::Radius::panel), parent)
{
    setObjectName(QStringLiteral("marrowHint"));
    setFixedWidth(fixedWidth);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    row->addWidget(new BrandTile(28, 7, 17, this));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(MarrowContent::hintTitle(), this);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(Look::font(12, QFont::DemiBold));
    Look::setTextColor(title, Look::hudPrimaryText);
    auto *detail = new QLabel(MarrowContent::hintDetail(), this);
    detail->setObjectName(QStringLiteral("detail"));
    detail->setFont(Look::font(11));
    Look::setTextColor(detail, Look::hudSecondaryText);
    // Beside the two buttons the line is longer than the card is wide.
    detail->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(detail);
    // The row's spacing already keeps the texts 8 or more from the buttons.
    row->addLayout(texts, 1);

    auto *later = new QPushButton(MarrowContent::hintLaterTitle(), this);
    later->setObjectName(QStringLiteral("later"));
    Look::makeSmall(later);
    auto *open = new QPushButton(MarrowContent::hintOpenTitle(), this);
    open->setObjectName(QStringLiteral("open"));
    Look::makeSmall(open);
    Look::makeProminent(open);
    for (QPushButton *button : {later, open}) {
        // A click must not move the keyboard focus out of the program the user writes in.
        button->setFocusPolicy(Qt::NoFocus);
        row->addWidget(button);
    }
    connect(later, &QPushButton::clicked, this, &MarrowHintView::dismissRequested);
    connect(open, &QPushButton::clicked, this, &MarrowHintView::openRequested);
}
