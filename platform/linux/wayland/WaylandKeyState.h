#pragma once

#include <cstdint>
#include <memory>

class WaylandKeymap;
struct xkb_state;

// The modifier state our virtual keyboard's keys make, which the compositor wants told in a
// `modifiers` request of its own: it does not work it out from the key events.
class WaylandKeyState {
public:
    struct Modifiers {
        std::uint32_t depressed = 0;
        std::uint32_t latched = 0;
        std::uint32_t locked = 0;
        std::uint32_t group = 0;
        friend bool operator==(const Modifiers &, const Modifiers &) = default;
    };

    explicit WaylandKeyState(const WaylandKeymap &keymap);
    ~WaylandKeyState();
    WaylandKeyState(const WaylandKeyState &) = delete;
    WaylandKeyState &operator=(const WaylandKeyState &) = delete;

    // The state after the key (an evdev code) went down or up.
    Modifiers update(std::uint32_t evdevCode, bool pressed);
    Modifiers modifiers() const;

private:
    struct StateUnref {
        void operator()(xkb_state *state) const;
    };
    std::unique_ptr<xkb_state, StateUnref> m_state;
};
