#include "shell/style/SymbolIcon.h"

#include "shell/PhaseSymbol.h"

#include <QPalette>
#include <QApplication>
#include <QPixmap>

#include <array>
#include <utility>

namespace {

// Symbol name → the freedesktop icon name that stands for it.
constexpr std::array<std::pair<const char *, const char *>, 12> kThemeNames{{
    {"doc.on.doc", "edit-copy"},
    {"trash", "edit-delete"},
    {"gearshape", "preferences-system"},
    {"magnifyingglass", "edit-find"},
    {"info.circle", "dialog-information"},
    {"exclamationmark.triangle", "dialog-warning"},
    {"mic", "audio-input-microphone"},
    {"mic.fill", "audio-input-microphone"},
    {"play.fill", "media-playback-start"},
    {"stop.fill", "media-playback-stop"},
    {"arrow.clockwise", "view-refresh"},
    {"plus", "list-add"},
}};

} // namespace

namespace SymbolIcon {

QString themeName(const QString &symbolName)
{
    for (const auto &[symbol, theme] : kThemeNames) {
        if (symbolName == QLatin1String(symbol))
            return QString::fromLatin1(theme);
    }
    return {};
}

QIcon icon(const QString &symbolName)
{
    const QString name = themeName(symbolName);
    if (!name.isEmpty() && QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    if (PhaseSymbol::isKnown(symbolName)) {
        const QColor ink = QApplication::palette().color(QPalette::WindowText);
        QIcon drawn;
        for (const int side : {16, 24, 32})
            drawn.addPixmap(QPixmap::fromImage(PhaseSymbol::image(symbolName, side, ink)));
        return drawn;
    }
    return {};
}

} // namespace SymbolIcon
