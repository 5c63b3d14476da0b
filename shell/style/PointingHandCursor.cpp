#include "shell/style/PointingHandCursor.h"

#include <QWidget>

void pointingHandCursor(QWidget *widget)
{
    // A widget's own cursor is shown only while the pointer is over it; Qt restores the one
    // below on leaving.
    widget->setCursor(Qt::PointingHandCursor);
}
