#include "FitCheck.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QScrollBar>
#include <QWidget>

namespace FitCheck {

namespace {

QString describe(const QWidget &widget)
{
    QString text;
    if (const auto *label = qobject_cast<const QLabel *>(&widget))
        text = label->text();
    else if (const auto *button = qobject_cast<const QAbstractButton *>(&widget))
        text = button->text();
    QString name = QString::fromLatin1(widget.metaObject()->className());
    if (!widget.objectName().isEmpty())
        name += QStringLiteral(" „") + widget.objectName() + QStringLiteral("“");
    if (!text.isEmpty())
        name += QStringLiteral(" (") + text.left(60).simplified() + QStringLiteral(")");
    for (const QWidget *up = widget.parentWidget(); up; up = up->parentWidget())
        if (!up->objectName().isEmpty() && !up->objectName().startsWith(QLatin1String("qt_"))) {
            name += QStringLiteral(" in „") + up->objectName() + QStringLiteral("“");
            break;
        }
    return name;
}

QString extent(const QRect &rect)
{
    return QStringLiteral("%1×%2 at %3,%4").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y());
}

// The scroll area whose viewport this is; none for every other widget.
const QAbstractScrollArea *scrollAreaOfViewport(const QWidget &widget)
{
    const auto *area = qobject_cast<const QAbstractScrollArea *>(widget.parentWidget());
    return area && area->viewport() == &widget ? area : nullptr;
}

// The width a label's or button's text needs on one line (0 for any other widget, and for texts
// that wrap). A push button's own minimum is the style's (80 pixels even for "+"); its text is
// what must fit.
int textWidth(const QWidget &widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(&widget))
        return label->wordWrap() || label->text().isEmpty() || !label->pixmap().isNull() ? 0
                                                                                         : label->minimumSizeHint().width();
    if (const auto *push = qobject_cast<const QPushButton *>(&widget)) {
        if (push->text().isEmpty())
            return 0;
        // The room the style leaves for the label at the button's present size, against the label.
        QStyleOptionButton option;
        option.initFrom(push);
        option.text = push->text();
        option.icon = push->icon();
        option.iconSize = push->iconSize();
        const int room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push).width();
        const int icon = push->icon().isNull() ? 0 : push->iconSize().width() + 4;
        const int label = push->fontMetrics().horizontalAdvance(push->text()) + icon;
        return label > room ? push->width() + label - room : 0;
    }
    if (const auto *button = qobject_cast<const QAbstractButton *>(&widget))
        return button->text().isEmpty() ? 0 : button->minimumSizeHint().width();
    return 0;
}

void check(const QWidget &widget, QStringList &found)
{
    for (const QObject *child : widget.children()) {
        const auto *inner = qobject_cast<const QWidget *>(child);
        if (!inner || inner->isWindow() || !inner->isVisible())
            continue;
        const QRect inside = widget.rect();
        const QRect placed = inner->geometry();
        if (const QAbstractScrollArea *area = scrollAreaOfViewport(widget)) {
            // Content may pass the viewport where a scroll bar brings it into view.
            const bool wide = placed.width() > inside.width() + 1;
            const bool tall = placed.height() > inside.height() + 1;
            if ((wide && area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
                || (tall && area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff))
                found << describe(*inner) + QStringLiteral(": ") + extent(placed) + QStringLiteral(" in a view of ")
                             + extent(inside) + QStringLiteral(" that does not scroll that way");
        } else if (!inside.contains(placed)) {
            found << describe(*inner) + QStringLiteral(": ") + extent(placed) + QStringLiteral(" past its parent's ")
                         + extent(inside);
        }
        // A text that wraps needs its height at its width.
        if (inner->hasHeightForWidth() && inner->height() + 1 < inner->heightForWidth(inner->width()))
            found << describe(*inner) + QStringLiteral(": %1 high, its content needs %2 at its width of %3")
                                            .arg(inner->height())
                                            .arg(inner->heightForWidth(inner->width()))
                                            .arg(inner->width());
        // A text that does not wrap must fit; Qt cuts it without a sign.
        if (const int needs = textWidth(*inner); inner->width() < needs)
            found << describe(*inner) + QStringLiteral(": %1 wide, its text needs %2").arg(inner->width()).arg(needs);
        check(*inner, found);
    }
}

} // namespace

QStringList cutOff(const QWidget &window, const QRect &screen)
{
    QStringList found;
    const QRect frame = window.frameGeometry();
    if (!screen.contains(frame))
        found << QStringLiteral("the window „") + window.windowTitle() + QStringLiteral("“: ") + extent(frame)
                     + QStringLiteral(" past the screen's ") + extent(screen);
    check(window, found);
    return found;
}

} // namespace FitCheck
