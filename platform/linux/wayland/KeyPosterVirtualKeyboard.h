#pragma once

#include "platform/services/KeyPoster.h"

#include <QByteArray>

#include <cstdint>
#include <memory>

class WaylandDisplay;

// Control+V (or Control+Shift+V) from a virtual keyboard of our own on the seat
// (zwp_virtual_keyboard_manager_v1: sway and other wlroots compositors; KWin and GNOME have none).
// The keyboard is made once, by open(), with the program's own "us" keymap, and lives as long as
// this object; the display must outlive it. Keys held on the user's keyboard do not reach ours.
class KeyPosterVirtualKeyboard final : public KeyPoster {
public:
    // layout: the program's "us"; the test tools may type as a user of another layout does.
    explicit KeyPosterVirtualKeyboard(WaylandDisplay &display, QByteArray layout = QByteArrayLiteral("us"));
    ~KeyPosterVirtualKeyboard() override;

    // Makes the keyboard and hands the compositor its keymap; the display must be open. Again after
    // success: nothing happens.
    Problem open();
    bool isOpen() const;

    // True when the compositor offers virtual keyboards (before open() too).
    bool isAvailable() const override;
    QCoro::Task<Problem> postPaste(PasteKeys keys) override;
    // The same at once: nothing here waits for an answer.
    Problem pasteNow(PasteKeys keys);
    // A virtual keyboard reaches the focused surface even while another keyboard is grabbed.
    bool keyboardHeldElsewhere() override { return false; }

    // One key (an evdev code) down or up, with the modifiers it changes; for the test tools.
    Problem sendKey(std::uint32_t evdevCode, bool pressed);
    // Types the text key by key where the keymap has a key for each character; fails before
    // sending anything when one has none.
    Problem typeText(const QString &text);

private:
    struct Keyboard;
    void send(std::uint32_t evdevCode, bool pressed);
    WaylandDisplay &m_display;
    QByteArray m_layout;
    std::unique_ptr<Keyboard> m_keyboard;
};
