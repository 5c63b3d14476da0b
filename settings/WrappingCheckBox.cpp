#include "settings/WrappingCheckBox.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

WrappingCheckBox::WrappingCheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent)
{
    QSizePolicy policy = sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrappingCheckBox::textLeft() const
{
    return style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this)
        + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, this);
}

QRect WrappingCheckBox::textRect(int width) const
{
    const int left = textLeft();
    const QRect bounds = fontMetrics().boundingRect(QRect(left, 0, std::max(1, width - left), 0),
                                                    Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text());
    return QRect(left, 0, std::max(1, width - left), bounds.height());
}

QSize WrappingCheckBox::minimumSizeHint() const
{
    // As narrow as its longest word.
    int longest = 0;
    for (const QString &word : text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        longest = std::max(longest, fontMetrics().horizontalAdvance(word));
    const int width = textLeft() + longest;
    return {width, heightForWidth(width)};
}

bool WrappingCheckBox::hasHeightForWidth() const
{
    return true;
}

int WrappingCheckBox::textTop() const
{
    return std::max(0, (QCheckBox::sizeHint().height() - fontMetrics().height()) / 2);
}

int WrappingCheckBox::heightForWidth(int width) const
{
    // The one-line height the style gives, so that a text that fits stands as a plain check box;
    // further lines below the first with the same space under the last.
    return std::max(QCheckBox::sizeHint().height(), textRect(width).height() + 2 * textTop());
}

void WrappingCheckBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString label = option.text;
    // The indicator by the style, level with the first line of text; the text wrapped by hand.
    option.text.clear();
    QStyleOptionButton indicator = option;
    indicator.rect = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    indicator.rect.moveTop(std::max(0, (QCheckBox::sizeHint().height() - indicator.rect.height()) / 2));
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, indicator);
    QRect text = textRect(width());
    text.moveTop(textTop());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(text, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, label);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = text.adjusted(-1, 0, 1, 0);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

bool WrappingCheckBox::hitButton(const QPoint &position) const
{
    return rect().contains(position);
}
