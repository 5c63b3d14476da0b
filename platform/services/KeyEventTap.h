#pragma once

#include <QObject>

#include <cstdint>
#include <set>
#include <span>

// One keyboard event as the hotkey manager judges it, in the program's key vocabulary (see
// system/HotkeyConfig.h): key codes and event-flag bits, not X11 keycodes.
struct KeyEvent {
    enum class Type : std::uint32_t {
        keyDown = 10,
        keyUp = 11,
        flagsChanged = 12,
        // The tap stopped delivering; it must be enabled again.
        tapDisabledByTimeout = 0xFFFFFFFEu,
        tapDisabledByUserInput = 0xFFFFFFFFu,
    };

    Type type = Type::keyDown;
    std::int64_t keyCode = unknownKeyCode;
    // The modifier flags after the event (side bits and generic bits of every modifier held).
    std::uint64_t flags = 0;
    // The backend's own number of the key (the X keycode), for the log only; 0 where none.
    std::int32_t deviceKeycode = 0;

    // A key that the key map does not know; it still counts as a key going down.
    static constexpr std::int64_t unknownKeyCode = -1;

    bool operator==(const KeyEvent &other) const
    {
        return type == other.type && keyCode == other.keyCode && flags == other.flags;
    }
};

// What the keyboard holds right now, in the same vocabulary.
struct KeyboardState {
    std::set<std::int64_t> keysDown;
    std::uint64_t flags = 0;

    bool operator==(const KeyboardState &) const = default;
};

// One entry of a key map: a key symbol of the platform, the key code it stands for, and the flag
// bits held while it is down (0 for keys that are no modifiers).
struct KeySymbolMapping {
    std::uint32_t keySymbol;
    std::int64_t keyCode;
    std::uint64_t flags;
};

// The listen-only keyboard tap of the whole desktop: it reports keys, it never consumes, changes
// or delays one.
class KeyEventTap : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~KeyEventTap() override = default;

    virtual bool isAvailable() const = 0;
    // Creates the tap; false when it cannot be created. A running tap is enabled.
    virtual bool start() = 0;
    // Removes the tap; no event is delivered afterwards.
    virtual void stop() = 0;
    virtual bool exists() const = 0;
    virtual bool isEnabled() const = 0;
    // Enables a tap that reported itself disabled.
    virtual void enable() = 0;
    // Read from the keyboard itself, not from the events seen, so a key released while the tap was
    // disabled shows as up.
    virtual KeyboardState currentState() const = 0;

signals:
    // Delivered on the main thread, in the order of the keyboard; disabled notices come this way too.
    void keyEvent(const KeyEvent &event);
};
