#pragma once

#include "platform/core/Problem.h"
#include "platform/services/HotkeyTrigger.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSet>

#include <array>

// Turns the byte stream of one keyboard's event device (struct input_event, as read()) into the
// press and release of one hotkey. Pure: it judges only the bytes it is given and keeps what it
// needs between reads, so a read that ends inside an event loses nothing.
class EvdevKeyDecoder {
public:
    enum class Report {
        pressed,
        released,
        // The kernel dropped events while the hotkey was down: its release may be among them.
        lostRelease,
        // A hotkey held alone met another key (AltGr+Q types "@"): a key combination, not a hold.
        interrupted,
    };

    // The hotkey must be supported (unsupported() is none).
    explicit EvdevKeyDecoder(const TriggerHotkey &hotkey);

    // Why this hotkey cannot be told from key codes: no key code, or a modifier name other than
    // LOGO, SHIFT, CTRL and ALT.
    static Problem unsupported(const TriggerHotkey &hotkey);

    // What the bytes mean, in order. Key events count once their frame is complete (SYN_REPORT);
    // auto-repeats are dropped.
    QList<Report> feed(QByteArrayView bytes);

    bool isHotkeyDown() const { return m_hotkeyDown; }
    // Bytes of an event still to be completed by the next read.
    qsizetype pendingBytes() const { return m_partial.size(); }
    // Times the kernel said it dropped events (SYN_DROPPED).
    int dropCount() const { return m_dropCount; }

    // The size of one event on this machine.
    static qsizetype eventSize();

private:
    struct KeyChange {
        int code;
        bool down;
    };
    void readEvent(const char *bytes, QList<Report> &reports);
    void apply(const KeyChange &change, QList<Report> &reports);
    bool modifiersHeld() const;

    int m_code = 0;
    // For each required modifier, its left and right key.
    QList<std::array<int, 2>> m_modifiers;
    QByteArray m_partial;
    QList<KeyChange> m_frame;
    QSet<int> m_held;
    bool m_hotkeyDown = false;
    bool m_interrupted = false;
    // After SYN_DROPPED, until the next SYN_REPORT: the events in between describe a state we
    // no longer know.
    bool m_dropping = false;
    int m_dropCount = 0;
};
