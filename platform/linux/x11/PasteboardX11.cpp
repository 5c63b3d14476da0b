#include "platform/linux/x11/PasteboardX11.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

QClipboard *clipboard()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

bool PasteboardX11::isAvailable() const
{
    return clipboard() != nullptr;
}

std::vector<QStringList> PasteboardX11::itemTypes() const
{
    auto *board = clipboard();
    const QMimeData *mime = board ? board->mimeData(QClipboard::Clipboard) : nullptr;
    if (!mime || mime->formats().isEmpty())
        return {};
    return {mime->formats()};
}

std::optional<QByteArray> PasteboardX11::data(int item, const QString &type) const
{
    auto *board = clipboard();
    const QMimeData *mime = board ? board->mimeData(QClipboard::Clipboard) : nullptr;
    if (item != 0 || !mime || !mime->hasFormat(type))
        return std::nullopt;
    QByteArray bytes = mime->data(type);
    // X11 answers a type it cannot convert with nothing rather than an error.
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

void PasteboardX11::clear()
{
    if (auto *board = clipboard())
        board->clear(QClipboard::Clipboard);
}

void PasteboardX11::writeItems(const std::vector<PasteboardItem> &items)
{
    auto *board = clipboard();
    if (!board)
        return;
    auto *mime = new QMimeData;
    for (const PasteboardItem &item : items) {
        for (const auto &[type, bytes] : item) {
            if (!mime->hasFormat(type))
                mime->setData(type, bytes);
        }
    }
    board->setMimeData(mime, QClipboard::Clipboard);
}

void PasteboardX11::setString(const QString &text)
{
    auto *board = clipboard();
    if (!board)
        return;
    auto *mime = new QMimeData;
    // text/plain is what X11 targets ask for (as UTF8_STRING); the charset type is ours.
    mime->setText(text);
    mime->setData(plainTextType, text.toUtf8());
    board->setMimeData(mime, QClipboard::Clipboard);
}

bool PasteboardX11::outlivesProgram() const
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    // A broken connection (the display is gone) keeps nothing for anybody.
    if (!connection || xcb_connection_has_error(connection))
        return false;
    static constexpr char name[] = "CLIPBOARD_MANAGER";
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr), &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr), &std::free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}
