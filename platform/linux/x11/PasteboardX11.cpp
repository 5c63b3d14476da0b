#include "platform/linux/x11/PasteboardX11.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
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

template <typename T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

// One read of the CLIPBOARD in one target, on a connection and a window of its own, within a time
// and a size: the conversion, then the property whole or in INCR chunks (ICCCM 2.4–2.7). Qt's own
// reader waits up to 5 s for every chunk and takes whatever size the owner sends.
class SelectionReader {
public:
    using Clock = std::chrono::steady_clock;

    SelectionReader() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection.get()))
            return;
        const xcb_setup_t *setup = xcb_get_setup(m_connection.get());
        const xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup);
        if (!screen.rem)
            return;
        m_window = xcb_generate_id(m_connection.get());
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection.get(), XCB_COPY_FROM_PARENT, m_window, screen.data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        m_clipboard = atom("CLIPBOARD");
        m_property = atom("QUILLMAR_CLIPBOARD_COPY");
        m_incr = atom("INCR");
    }

    bool isOpen() const
    {
        return !xcb_connection_has_error(m_connection.get()) && m_window && m_clipboard != XCB_ATOM_NONE
            && m_property != XCB_ATOM_NONE && m_incr != XCB_ATOM_NONE;
    }

    PasteboardRead read(const QByteArray &target, Clock::time_point deadline, qsizetype limit)
    {
        const xcb_atom_t wanted = atom(target.constData());
        if (wanted == XCB_ATOM_NONE)
            return {};
        xcb_connection_t *connection = m_connection.get();
        xcb_delete_property(connection, m_window, m_property);
        xcb_convert_selection(connection, m_window, m_clipboard, wanted, m_property, XCB_CURRENT_TIME);
        xcb_flush(connection);
        const auto notified = next(deadline, [this](const xcb_generic_event_t *event) {
            return (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY
                && reinterpret_cast<const xcb_selection_notify_event_t *>(event)->requestor == m_window;
        });
        if (!notified)
            return {PasteboardRead::Ending::timedOut, {}};
        if (reinterpret_cast<const xcb_selection_notify_event_t *>(notified.get())->property == XCB_ATOM_NONE)
            return {};
        // Only the type and the length first: a property larger than the limit is never fetched.
        const XcbReply<xcb_get_property_reply_t> head(
            xcb_get_property_reply(connection, xcb_get_property(connection, 0, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
                                   nullptr),
            &std::free);
        if (!head)
            return {};
        if (head->type == m_incr)
            return readIncrementally(deadline, limit);
        if (qint64(head->bytes_after) > limit) {
            xcb_delete_property(connection, m_window, m_property);
            return {PasteboardRead::Ending::tooLarge, {}};
        }
        QByteArray bytes;
        if (!take(bytes, limit))
            return {PasteboardRead::Ending::tooLarge, {}};
        return {PasteboardRead::Ending::read, bytes};
    }

private:
    struct Disconnect {
        void operator()(xcb_connection_t *connection) const { xcb_disconnect(connection); }
    };
    using Event = XcbReply<xcb_generic_event_t>;

    xcb_atom_t atom(const char *name)
    {
        xcb_connection_t *connection = m_connection.get();
        const XcbReply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // The next event that `wanted` accepts (others are dropped), or none by the deadline.
    template <typename Wanted>
    Event next(Clock::time_point deadline, Wanted wanted)
    {
        xcb_connection_t *connection = m_connection.get();
        for (;;) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
                Event owned(event, &std::free);
                if (wanted(event))
                    return owned;
            }
            if (xcb_connection_has_error(connection))
                return Event(nullptr, &std::free);
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return Event(nullptr, &std::free);
            pollfd ready{xcb_get_file_descriptor(connection), POLLIN, 0};
            ::poll(&ready, 1, int(std::min<long long>(left, 60'000)));
        }
    }

    // Appends the property's value and deletes it; false when it would pass `limit`.
    bool take(QByteArray &bytes, qsizetype limit)
    {
        xcb_connection_t *connection = m_connection.get();
        const qint64 room = limit - bytes.size();
        // In 32-bit units; one more than the room shows a value that does not fit.
        const std::uint32_t units = std::uint32_t(std::min<qint64>(room / 4 + 1, UINT32_MAX / 4));
        const XcbReply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(connection, xcb_get_property(connection, 1, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, units),
                                   nullptr),
            &std::free);
        if (!reply)
            return false;
        const int length = xcb_get_property_value_length(reply.get());
        if (reply->bytes_after > 0 || length > room)
            return false;
        bytes.append(static_cast<const char *>(xcb_get_property_value(reply.get())), length);
        return true;
    }

    PasteboardRead readIncrementally(Clock::time_point deadline, qsizetype limit)
    {
        xcb_connection_t *connection = m_connection.get();
        // Deleting the announcement starts the transfer; each chunk is a new value, an empty one the end.
        xcb_delete_property(connection, m_window, m_property);
        xcb_flush(connection);
        QByteArray bytes;
        for (;;) {
            const auto changed = next(deadline, [this](const xcb_generic_event_t *event) {
                if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                    return false;
                const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event);
                return property->window == m_window && property->atom == m_property && property->state == XCB_PROPERTY_NEW_VALUE;
            });
            if (!changed)
                return {PasteboardRead::Ending::timedOut, {}};
            const qsizetype before = bytes.size();
            if (!take(bytes, limit))
                return {PasteboardRead::Ending::tooLarge, {}};
            xcb_flush(connection);
            if (bytes.size() == before)
                return {PasteboardRead::Ending::read, bytes};
        }
    }

    std::unique_ptr<xcb_connection_t, Disconnect> m_connection;
    xcb_window_t m_window = 0;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE;
    xcb_atom_t m_property = XCB_ATOM_NONE;
    xcb_atom_t m_incr = XCB_ATOM_NONE;
};

// The X11 targets that carry a format Qt names, in the order tried: Qt names UTF8_STRING and
// STRING "text/plain"; every other format is a target of its own name.
QList<QByteArray> targetsOf(const QString &format)
{
    if (format == QLatin1String("text/plain"))
        return {QByteArrayLiteral("UTF8_STRING"), QByteArrayLiteral("text/plain;charset=utf-8"), QByteArrayLiteral("STRING")};
    return {format.toUtf8()};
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
    if (!mime)
        return {};
    // Qt lists the selection protocol's own targets among the formats; they hold no contents.
    static const QStringList protocol = {QStringLiteral("TARGETS"), QStringLiteral("MULTIPLE"), QStringLiteral("TIMESTAMP"),
                                         QStringLiteral("SAVE_TARGETS")};
    QStringList formats = mime->formats();
    formats.removeIf([](const QString &format) { return protocol.contains(format); });
    if (formats.isEmpty())
        return {};
    return {formats};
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

PasteboardRead PasteboardX11::read(int item, const QString &type, const PasteboardReadBudget &budget) const
{
    auto *board = clipboard();
    if (item != 0 || !board)
        return {};
    const qsizetype limit = std::min(readLimit, budget.bytes);
    // Our own contents are in memory; asking over X11 would wait for ourselves.
    if (board->ownsClipboard()) {
        const QMimeData *mime = board->mimeData(QClipboard::Clipboard);
        if (!mime || !mime->hasFormat(type))
            return {};
        const QByteArray bytes = mime->data(type);
        if (bytes.isEmpty())
            return {};
        if (bytes.size() > limit)
            return {PasteboardRead::Ending::tooLarge, {}};
        return {PasteboardRead::Ending::read, bytes};
    }
    SelectionReader reader;
    if (!reader.isOpen())
        return {};
    const auto deadline = SelectionReader::Clock::now() + std::min(readBound, budget.time);
    for (const QByteArray &target : targetsOf(type)) {
        PasteboardRead read = reader.read(target, deadline, limit);
        if (read.ending == PasteboardRead::Ending::unreadable)
            continue;
        // X11 answers a type it cannot convert with nothing rather than an error.
        if (read.ending == PasteboardRead::Ending::read && read.bytes.isEmpty())
            return {};
        if (read.ending == PasteboardRead::Ending::read && target == "STRING")
            read.bytes = QString::fromLatin1(read.bytes).toUtf8();
        return read;
    }
    return {};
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
