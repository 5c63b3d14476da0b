#include "platform/linux/wayland/KeyPosterVirtualKeyboard.h"

#include "platform/core/UniqueFd.h"

#include "platform/linux/wayland/WaylandDisplay.h"
#include "platform/linux/wayland/WaylandKeyState.h"
#include "platform/linux/wayland/WaylandKeymap.h"
#include "platform/linux/wayland/WaylandProxy.h"

#include <wayland-client.h>
#include <virtual-keyboard-unstable-v1-client-protocol.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char managerInterface[] = "zwp_virtual_keyboard_manager_v1";
// wl_keyboard's key states and keymap format, as the virtual keyboard takes them.
constexpr std::uint32_t keyReleased = 0;
constexpr std::uint32_t keyPressed = 1;
constexpr std::uint32_t keymapFormatXkbV1 = 1;

std::uint32_t nowMs()
{
    using namespace std::chrono;
    return std::uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

struct KeyPosterVirtualKeyboard::Keyboard {
    explicit Keyboard(const QByteArray &layout) : keymap(layout) {}
    WaylandKeymap keymap;
    std::unique_ptr<WaylandKeyState> state;
    WaylandProxy<wl_seat, wl_seat_destroy> seat;
    WaylandProxy<zwp_virtual_keyboard_manager_v1, zwp_virtual_keyboard_manager_v1_destroy> manager;
    WaylandProxy<zwp_virtual_keyboard_v1, zwp_virtual_keyboard_v1_destroy> keyboard;
    WaylandKeyState::Modifiers sentModifiers;
};

KeyPosterVirtualKeyboard::KeyPosterVirtualKeyboard(WaylandDisplay &display, QByteArray layout)
    : m_display(display), m_layout(std::move(layout))
{
}

// The keyboard's destroy request goes out with the display's next flush (or its end).
KeyPosterVirtualKeyboard::~KeyPosterVirtualKeyboard() = default;

bool KeyPosterVirtualKeyboard::isAvailable() const
{
    return m_display.isOpen() && m_display.offers(managerInterface) && m_display.offers("wl_seat");
}

bool KeyPosterVirtualKeyboard::isOpen() const
{
    return m_keyboard != nullptr && m_display.isOpen();
}

Problem KeyPosterVirtualKeyboard::open()
{
    if (m_keyboard)
        return Problem::none();
    if (!m_display.isOpen())
        return Problem::because(QStringLiteral("Keine Wayland-Verbindung für die virtuelle Tastatur."));
    if (!m_display.offers(managerInterface))
        return Problem::because(QStringLiteral("Der Compositor bietet keine virtuelle Tastatur an."));
    auto keyboard = std::make_unique<Keyboard>(m_layout);
    if (!keyboard->keymap.isValid())
        return Problem::because(QStringLiteral("Die Tastenbelegung der virtuellen Tastatur ließ sich nicht erstellen (xkb-data fehlt?)."));
    keyboard->state = std::make_unique<WaylandKeyState>(keyboard->keymap);
    keyboard->seat.reset(static_cast<wl_seat *>(m_display.bind(&wl_seat_interface, 1)));
    keyboard->manager.reset(
        static_cast<zwp_virtual_keyboard_manager_v1 *>(m_display.bind(&zwp_virtual_keyboard_manager_v1_interface, 1)));
    if (!keyboard->seat || !keyboard->manager)
        return Problem::because(QStringLiteral("Der Compositor bietet keinen Sitz für die virtuelle Tastatur an."));
    keyboard->keyboard.reset(
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboard->manager.get(), keyboard->seat.get()));

    const QByteArray text = keyboard->keymap.text();
    const UniqueFd file(::memfd_create("quillmar-keymap", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!file || ::write(file.get(), text.constData(), size_t(text.size())) != text.size())
        return Problem::because(QStringLiteral("Die Tastenbelegung ließ sich nicht an den Compositor geben."));
    // The compositor maps the file; sealed, nobody can shrink it under its feet.
    ::fcntl(file.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    zwp_virtual_keyboard_v1_keymap(keyboard->keyboard.get(), keymapFormatXkbV1, file.get(), std::uint32_t(text.size()));
    // A refusal (unauthorized) comes back as a protocol error that ends the connection.
    if (const Problem problem = m_display.roundtrip())
        return problem;
    m_keyboard = std::move(keyboard);
    return Problem::none();
}

void KeyPosterVirtualKeyboard::send(std::uint32_t evdevCode, bool pressed)
{
    const WaylandKeyState::Modifiers modifiers = m_keyboard->state->update(evdevCode, pressed);
    zwp_virtual_keyboard_v1_key(m_keyboard->keyboard.get(), nowMs(), evdevCode, pressed ? keyPressed : keyReleased);
    if (modifiers != m_keyboard->sentModifiers) {
        zwp_virtual_keyboard_v1_modifiers(m_keyboard->keyboard.get(), modifiers.depressed, modifiers.latched,
                                          modifiers.locked, modifiers.group);
        m_keyboard->sentModifiers = modifiers;
    }
}

Problem KeyPosterVirtualKeyboard::sendKey(std::uint32_t evdevCode, bool pressed)
{
    if (!isOpen())
        return Problem::because(QStringLiteral("Die virtuelle Tastatur ist nicht bereit."));
    send(evdevCode, pressed);
    m_display.flush();
    return Problem::none();
}

QCoro::Task<Problem> KeyPosterVirtualKeyboard::postPaste(PasteKeys keys)
{
    co_return pasteNow(keys);
}

Problem KeyPosterVirtualKeyboard::pasteNow(PasteKeys keys)
{
    if (!isOpen())
        return Problem::because(QStringLiteral("Die virtuelle Tastatur ist nicht bereit."));
    const WaylandKeymap &keymap = m_keyboard->keymap;
    const auto control = keymap.keyForKeysym(XKB_KEY_Control_L);
    const auto shift = keymap.keyForKeysym(XKB_KEY_Shift_L);
    const auto v = keymap.keyForKeysym(XKB_KEY_v);
    if (!control || !shift || !v)
        return Problem::because(QStringLiteral("Keine Taste für Strg+V in der Tastenbelegung"));
    const bool withShift = keys == PasteKeys::controlShiftV;
    send(control->evdevCode, true);
    if (withShift)
        send(shift->evdevCode, true);
    send(v->evdevCode, true);
    send(v->evdevCode, false);
    if (withShift)
        send(shift->evdevCode, false);
    send(control->evdevCode, false);
    m_display.flush();
    if (!m_display.isOpen())
        return Problem::because(QStringLiteral("Die Wayland-Verbindung ist abgebrochen."));
    return Problem::none();
}

Problem KeyPosterVirtualKeyboard::typeText(const QString &text)
{
    if (!isOpen())
        return Problem::because(QStringLiteral("Die virtuelle Tastatur ist nicht bereit."));
    const WaylandKeymap &keymap = m_keyboard->keymap;
    const auto shift = keymap.keyForKeysym(XKB_KEY_Shift_L);
    std::vector<WaylandKeymap::Key> keys;
    for (const char32_t character : text.toUcs4()) {
        const auto key = keymap.keyForCharacter(character);
        if (!key || !shift)
            return Problem::because(QStringLiteral("Kein Zeichen „%1“ in der Tastenbelegung").arg(QString::fromUcs4(&character, 1)));
        keys.push_back(*key);
    }
    for (const WaylandKeymap::Key &key : keys) {
        if (key.withShift)
            send(shift->evdevCode, true);
        send(key.evdevCode, true);
        send(key.evdevCode, false);
        if (key.withShift)
            send(shift->evdevCode, false);
    }
    m_display.flush();
    return Problem::none();
}
