#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

// The symbol names the designs use ("doc.on.doc", "trash", "lock.shield", …) as icons of the
// desktop's icon theme, with a drawing of our own where the theme has none, so every view looks
// native under any theme and complete without one. One table, used by every view.
namespace SymbolIcon {

// The freedesktop icon name for a symbol name; empty when no common theme name fits.
QString themeName(const QString &symbolName);
// For buttons and lists: the theme's icon, else our own drawing in the text colour, else null.
QIcon icon(const QString &symbolName);
// For a symbol drawn in a given colour (an accent, a warning): the theme's one-colour
// ("-symbolic") icon recoloured, else our own drawing; a full-colour theme icon is never
// flattened into one colour. Null for an unknown name.
QPixmap pixmap(const QString &symbolName, int pixelSize, const QColor &color, double scale = 1);
// Every symbol name of the table, in table order.
QStringList symbolNames();

} // namespace SymbolIcon
