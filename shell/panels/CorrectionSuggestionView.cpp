#include "shell/panels/CorrectionSuggestionView.h"

#include "base/Brand.h"
#include "shell/style/Look.h"
#include "system/CorrectionSuggestion.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CorrectionSuggestionContent CorrectionSuggestionContent::of(const CorrectionSuggestion &suggestion)
{
    return {QStringLiteral("Ins Wörterbuch übernehmen?"), suggestion.recognized, suggestion.corrected,
            QStringLiteral("Nein"), QStringLiteral("Übernehmen")};
}

namespace {

QLabel *cardText(const QString &text, QFont font, const QColor &color, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    Look::setTextColor(label, color);
    return label;
}

} // namespace

CorrectionSuggestionView::CorrectionSuggestionView(const CorrectionSuggestion &suggestion, QWidget *parent)
    : VisualEffectView(int(Brand::Radius::panel), parent)
{
    setObjectName(QStringLiteral("correctionSuggestion"));
    setFixedWidth(fixedWidth);
    const CorrectionSuggestionContent content = CorrectionSuggestionContent::of(suggestion);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    row->addWidget(Look::symbolLabel(QStringLiteral("character.book.closed"), 16, Look::color(Brand::primary), this));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(cardText(content.title, Look::font(12, QFont::DemiBold), Look::hudPrimaryText, "title", this));
    auto *words = new QHBoxLayout;
    words->setSpacing(6);
    QFont struck = Look::font(12);
    struck.setStrikeOut(true);
    words->addWidget(cardText(content.recognized, struck, Look::hudSecondaryText, "recognized", this));
    words->addWidget(Look::symbolLabel(QStringLiteral("arrow.right"), 9, Look::hudTertiaryText, this));
    // The brand's deep blue is unreadable on the dark card; its accent for dark grounds is not.
    words->addWidget(cardText(content.corrected, Look::font(12, QFont::Medium), Look::color(Brand::heroAccent),
                              "corrected", this));
    words->addStretch(1);
    texts->addLayout(words);
    row->addLayout(texts, 1);

    auto *no = new QPushButton(content.dismissTitle, this);
    no->setObjectName(QStringLiteral("dismiss"));
    Look::makeSmall(no);
    auto *yes = new QPushButton(content.acceptTitle, this);
    yes->setObjectName(QStringLiteral("accept"));
    Look::makeSmall(yes);
    Look::makeProminent(yes);
    for (QPushButton *button : {no, yes}) {
        // A click must not move the keyboard focus out of the program the user writes in.
        button->setFocusPolicy(Qt::NoFocus);
        row->addWidget(button);
    }
    connect(no, &QPushButton::clicked, this, &CorrectionSuggestionView::dismissRequested);
    connect(yes, &QPushButton::clicked, this, &CorrectionSuggestionView::acceptRequested);
}
