#pragma once

#include <QIcon>
#include <QString>

// The symbol names the designs use ("doc.on.doc", "trash", "gearshape", …) as icons of the
// desktop's icon theme, with a drawing of our own where the theme has none, so every view looks
// native under any theme and complete without one. One table, used by every view.
namespace SymbolIcon {

// The freedesktop icon name for a symbol name; empty when the table has none.
QString themeName(const QString &symbolName);
// The theme's icon, else our own drawing, else a null icon.
QIcon icon(const QString &symbolName);

} // namespace SymbolIcon
