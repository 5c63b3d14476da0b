#include "platform/linux/x11/PasteboardX11.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Qt's clipboard is the X11 CLIPBOARD only when Qt runs on xcb. On Qt's Wayland platform it is a
// Wayland selection, which mutter and sway refuse to a program without the keyboard focus (and
// Qt still reads its own text back), so nothing would reach the other programs.
QClipboard *clipboard()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()) || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    return QGuiApplication::clipboard();
}

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

// Sees the requests for the CLIPBOARD's types before Qt answers them.
class PasteboardX11::Watch final : public QAbstractNativeEventFilter {
public:
    Watch(xcb_atom_t clipboard, xcb_atom_t targets) : m_clipboard(clipboard), m_targets(targets)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~Watch() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    Watch(const Watch &) = delete;
    Watch &operator=(const Watch &) = delete;

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
            const auto *request = reinterpret_cast<const xcb_selection_request_event_t *>(event);
            if (request->selection == m_clipboard && request->target == m_targets)
                asked = true;
        }
        return false;
    }

    bool asked = true;

private:
    xcb_atom_t m_clipboard;
    xcb_atom_t m_targets;
};

PasteboardX11::PasteboardX11()
{
    // Only a compositor's bridge asks for the types of its own accord.
    if (!clipboard() || qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection || xcb_connection_has_error(connection))
        return;
    const xcb_atom_t clipboardAtom = internAtom(connection, "CLIPBOARD");
    const xcb_atom_t targets = internAtom(connection, "TARGETS");
    if (clipboardAtom != XCB_ATOM_NONE && targets != XCB_ATOM_NONE)
        m_watch = std::make_unique<Watch>(clipboardAtom, targets);
}

PasteboardX11::~PasteboardX11() = default;

void PasteboardX11::written()
{
    if (m_watch)
        m_watch->asked = false;
}

bool PasteboardX11::isOffered() const
{
    return !m_watch || m_watch->asked;
}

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
    written();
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
    written();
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
