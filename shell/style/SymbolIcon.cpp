#include "shell/style/SymbolIcon.h"

#include "shell/style/BrandMark.h"
#include "shell/style/SymbolDrawing.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

namespace {

// Symbol name → freedesktop icon name (the icon naming standard's where it has one, else a name
// the common themes share); empty: no theme name fits, our drawing is the icon.
constexpr std::array<std::pair<const char *, const char *>, 44> kThemeNames{{
    {"doc.on.doc", "edit-copy"},
    {"trash", "user-trash"},
    {"gearshape", "preferences-system"},
    {"magnifyingglass", "edit-find"},
    {"info.circle", "dialog-information"},
    {"exclamationmark.triangle", "dialog-warning"},
    {"exclamationmark.circle", "emblem-important"},
    {"mic", "audio-input-microphone"},
    {"mic.fill", "audio-input-microphone"},
    {"waveform", ""},
    {"sparkles", ""},
    {"text.cursor", "insert-text"},
    {"play.fill", "media-playback-start"},
    {"play.circle", "media-playback-start"},
    {"stop.fill", "media-playback-stop"},
    {"arrow.clockwise", "view-refresh"},
    {"arrow.triangle.2.circlepath", "view-refresh"},
    {"arrow.down.circle", "go-down"},
    {"arrow.right", "go-next"},
    {"plus", "list-add"},
    {"minus", "list-remove"},
    {"xmark", "window-close"},
    {"xmark.circle.fill", "edit-clear"},
    {"checkmark", "object-select"},
    {"checkmark.seal", "emblem-default"},
    {"checkmark.seal.fill", "emblem-default"},
    {"checkmark.circle.fill", "emblem-default"},
    {"circle", ""},
    {"lock", "changes-prevent"},
    {"lock.shield", "security-high"},
    {"character.book.closed", "accessories-dictionary"},
    {"book.closed", "accessories-dictionary"},
    {"text.book.closed", "accessories-dictionary"},
    {"books.vertical", ""},
    {"clock.arrow.circlepath", "document-open-recent"},
    {"quote.opening", ""},
    {"keyboard", "input-keyboard"},
    {"app.badge.checkmark", ""},
    {"text.append", ""},
    {"text.badge.minus", ""},
    {"chart.bar", ""},
    {"bolt", ""},
    {"eye", "view-reveal"},
    {"eye.slash", "view-conceal"},
}};

QImage drawn(const QString &symbolName, int pixelSize, const QColor &color, double scale)
{
    const int pixels = std::max(1, int(std::lround(pixelSize * scale)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        SymbolDrawing::draw(painter, QRectF(0, 0, pixels, pixels), symbolName, color);
    }
    image.setDevicePixelRatio(scale);
    return image;
}

// A one-colour icon: every clearly visible pixel has about the same colour.
bool isOneColour(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    constexpr int visible = 96;
    constexpr int tolerance = 40;
    bool seen = false;
    QRgb first = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            if (qAlpha(pixel) < visible)
                continue;
            if (!seen) {
                first = pixel;
                seen = true;
                continue;
            }
            if (std::abs(qRed(pixel) - qRed(first)) + std::abs(qGreen(pixel) - qGreen(first))
                    + std::abs(qBlue(pixel) - qBlue(first))
                > tolerance)
                return false;
        }
    }
    return seen;
}

// The theme's one-colour icon of that name at that size, if it has one.
std::optional<QImage> oneColourThemeImage(const QString &name, int pixelSize, double scale)
{
    for (const QString &candidate : {name + QStringLiteral("-symbolic"), name}) {
        if (!QIcon::hasThemeIcon(candidate))
            continue;
        const QImage themed = QIcon::fromTheme(candidate).pixmap(QSize(pixelSize, pixelSize), scale).toImage();
        // A lookup that fell back to a far smaller picture or to a full-colour icon does not count.
        if (!themed.isNull() && themed.width() >= pixelSize * scale * 0.75 && isOneColour(themed))
            return themed;
    }
    return std::nullopt;
}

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
    const QColor ink = QApplication::palette().color(QPalette::ButtonText);
    constexpr std::array sides{16, 22, 24, 32, 48};
    const QString name = themeName(symbolName);
    if (!name.isEmpty()) {
        // Buttons of current desktops carry the one-colour icons, in the text's colour.
        if (const std::optional<QImage> themed = oneColourThemeImage(name, sides.front(), 1)) {
            QIcon result;
            for (const int side : sides) {
                if (const std::optional<QImage> image = oneColourThemeImage(name, side, 1))
                    result.addPixmap(QPixmap::fromImage(BrandMark::tinted(*image, ink)));
            }
            return result;
        }
        if (QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    }
    if (!SymbolDrawing::isKnown(symbolName))
        return {};
    QIcon result;
    for (const int side : sides)
        result.addPixmap(QPixmap::fromImage(drawn(symbolName, side, ink, 1)));
    return result;
}

QPixmap pixmap(const QString &symbolName, int pixelSize, const QColor &color, double scale)
{
    const QString name = themeName(symbolName);
    if (!name.isEmpty()) {
        // A theme that only has a full-colour icon keeps it for icon(); tinted, ours is truer.
        if (const std::optional<QImage> themed = oneColourThemeImage(name, pixelSize, scale))
            return QPixmap::fromImage(BrandMark::tinted(*themed, color));
    }
    if (!SymbolDrawing::isKnown(symbolName))
        return {};
    return QPixmap::fromImage(drawn(symbolName, pixelSize, color, scale));
}

QStringList symbolNames()
{
    QStringList result;
    for (const auto &[symbol, theme] : kThemeNames)
        result << QString::fromLatin1(symbol);
    return result;
}

} // namespace SymbolIcon
