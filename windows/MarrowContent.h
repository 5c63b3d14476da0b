#pragma once

#include <QString>
#include <QStringList>

// What the sibling-product window and its hint card say.
namespace MarrowContent {

QString headline();
// The four feature bullets, in display order.
QStringList points();
QString linkLabel();
QString linkToolTip();
QString linkAccessibleName();
QString closeTitle();

QString hintTitle();
QString hintDetail();
QString hintLaterTitle();
// The maker's bare web host followed by " öffnen".
QString hintOpenTitle();

} // namespace MarrowContent
