#pragma once

#include "platform/core/Problem.h"
#include "platform/services/KeyPoster.h"

#include <QCoro/QCoroTask>
#include <QtGlobal>

#include <functional>
#include <vector>

// The paste keystroke as the remote-input interfaces of a Wayland desktop take it: one call per
// key press and release. A key is named both ways, since the interfaces take either an XKB keysym
// or an evdev code.
struct RemoteKey {
    quint32 keysym = 0;
    int evdevCode = 0;

    static RemoteKey control() { return {0xffe3, 29}; } // Control_L, KEY_LEFTCTRL
    static RemoteKey shift() { return {0xffe1, 42}; }   // Shift_L, KEY_LEFTSHIFT
    static RemoteKey v() { return {0x76, 47}; }         // v, KEY_V

    bool operator==(const RemoteKey &) const = default;
};

struct RemoteKeyEvent {
    RemoteKey key;
    bool pressed = false;

    bool operator==(const RemoteKeyEvent &) const = default;
};

namespace RemoteKeySequence {

// Modifiers down, V down and up, modifiers up in reverse order.
std::vector<RemoteKeyEvent> paste(KeyPoster::PasteKeys keys);

// What a sequence sent: the first problem, and how many calls the desktop took.
struct Sent {
    Problem problem;
    int accepted = 0;
};

// One key event to the desktop, awaited. It must not touch its poster once that has ended: it
// holds what it needs itself.
using PostKey = std::function<QCoro::Task<Problem>(RemoteKeyEvent)>;

// Sends the events in order, each awaited. When a press fails, only the keys already pressed are
// released (in reverse order) and the press's problem is returned: Mutter refuses the release of a
// key that is not down ("Invalid key event"), and a modifier left down would spoil the user's next
// key.
QCoro::Task<Sent> send(std::vector<RemoteKeyEvent> events, PostKey post);

} // namespace RemoteKeySequence
