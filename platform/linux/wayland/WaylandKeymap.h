#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

struct xkb_context;
struct xkb_keymap;

// The program's own keymap for its virtual keyboard: a plain "us" layout with evdev rules, so that
// the keys it sends mean the same whatever layout the user types with (the compositor hands the
// focused client this keymap for our keys, not the user's). The test tools may name another
// layout, to type as a user of it does.
class WaylandKeymap {
public:
    // An evdev key code (as the virtual keyboard sends it) and the shift level it needs.
    struct Key {
        std::uint32_t evdevCode = 0;
        bool withShift = false;
        friend bool operator==(const Key &, const Key &) = default;
    };

    // Compiles the keymap; an empty one (isValid() false) when xkbcommon or its data is missing.
    explicit WaylandKeymap(const QByteArray &layout = QByteArrayLiteral("us"));
    ~WaylandKeymap();
    WaylandKeymap(const WaylandKeymap &) = delete;
    WaylandKeymap &operator=(const WaylandKeymap &) = delete;

    bool isValid() const { return m_keymap != nullptr; }
    // The keymap in xkb text form with its terminating NUL, as the keymap request wants it.
    QByteArray text() const;

    // The key that types this keysym at level 1 or 2 (Shift); none when the layout has none.
    std::optional<Key> keyForKeysym(std::uint32_t keysym) const;
    // The key that types this character (a keysym of its own through xkbcommon).
    std::optional<Key> keyForCharacter(char32_t character) const;

    // The modifier masks of the `modifiers` request, by xkb modifier name ("Control", "Shift").
    std::uint32_t modifierMask(const char *name) const;
    std::uint32_t controlMask() const;
    std::uint32_t shiftMask() const;

    xkb_keymap *get() const { return m_keymap.get(); }

private:
    struct ContextUnref {
        void operator()(xkb_context *context) const;
    };
    struct KeymapUnref {
        void operator()(xkb_keymap *keymap) const;
    };
    std::unique_ptr<xkb_context, ContextUnref> m_context;
    std::unique_ptr<xkb_keymap, KeymapUnref> m_keymap;
};
