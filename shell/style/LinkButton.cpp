#include "shell/style/LinkButton.h"

#include "shell/style/PointingHandCursor.h"
#include "shell/style/Look.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

LinkButton::LinkButton(const QString &text, double designPoints, const QColor &color, bool underlined, QWidget *parent,
                       QFont::Weight weight)
    : QAbstractButton(parent), m_color(color)
{
    setText(text);
    QFont textFont = Look::font(designPoints, weight);
    textFont.setUnderline(underlined);
    setFont(textFont);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    pointingHandCursor(this);
}

QSize LinkButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 2, metrics.height()};
}

void LinkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor ink = m_color;
    if (isDown())
        ink = ink.darker(130);
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}
