#include "platform/linux/evdev/EvdevKeyDecoder.h"

#include <linux/input.h>

#include <cstring>
#include <optional>

namespace {

std::optional<std::array<int, 2>> modifierKeys(const QString &name)
{
    if (name == QLatin1String("LOGO"))
        return std::array<int, 2>{KEY_LEFTMETA, KEY_RIGHTMETA};
    if (name == QLatin1String("SHIFT"))
        return std::array<int, 2>{KEY_LEFTSHIFT, KEY_RIGHTSHIFT};
    if (name == QLatin1String("CTRL"))
        return std::array<int, 2>{KEY_LEFTCTRL, KEY_RIGHTCTRL};
    if (name == QLatin1String("ALT"))
        return std::array<int, 2>{KEY_LEFTALT, KEY_RIGHTALT};
    return std::nullopt;
}

// The keys that change modifiers rather than type: pressing one during a hold of the hotkey
// alone keeps the hold, as on X11.
bool isModifierKey(int code)
{
    switch (code) {
    case KEY_LEFTMETA:
    case KEY_RIGHTMETA:
    case KEY_LEFTSHIFT:
    case KEY_RIGHTSHIFT:
    case KEY_LEFTCTRL:
    case KEY_RIGHTCTRL:
    case KEY_LEFTALT:
    case KEY_RIGHTALT:
    case KEY_FN:
        return true;
    default:
        return false;
    }
}

} // namespace

EvdevKeyDecoder::EvdevKeyDecoder(const TriggerHotkey &hotkey)
    : m_code(hotkey.evdevCode)
{
    for (const QString &name : hotkey.modifiers) {
        if (const auto keys = modifierKeys(name))
            m_modifiers.append(*keys);
    }
}

Problem EvdevKeyDecoder::unsupported(const TriggerHotkey &hotkey)
{
    if (hotkey.evdevCode <= 0 || hotkey.evdevCode > KEY_MAX)
        return Problem::because(
            QStringLiteral("Der Hotkey „%1“ hat keinen Tastencode der Tastatur.").arg(hotkey.description));
    for (const QString &name : hotkey.modifiers) {
        if (!modifierKeys(name))
            return Problem::because(
                QStringLiteral("Die Umschalttaste „%1“ wird beim Lesen der Tastatur-Geräte nicht erkannt.").arg(name));
    }
    return Problem::none();
}

qsizetype EvdevKeyDecoder::eventSize()
{
    return qsizetype(sizeof(input_event));
}

QList<EvdevKeyDecoder::Report> EvdevKeyDecoder::feed(QByteArrayView bytes)
{
    QList<Report> reports;
    const qsizetype size = eventSize();
    if (!m_partial.isEmpty()) {
        const qsizetype missing = size - m_partial.size();
        if (bytes.size() < missing) {
            m_partial.append(bytes.data(), bytes.size());
            return reports;
        }
        m_partial.append(bytes.data(), missing);
        bytes = bytes.sliced(missing);
        readEvent(m_partial.constData(), reports);
        m_partial.clear();
    }
    while (bytes.size() >= size) {
        readEvent(bytes.data(), reports);
        bytes = bytes.sliced(size);
    }
    m_partial.append(bytes.data(), bytes.size());
    return reports;
}

void EvdevKeyDecoder::readEvent(const char *bytes, QList<Report> &reports)
{
    input_event event;
    std::memcpy(&event, bytes, sizeof event);
    if (event.type == EV_SYN && event.code == SYN_DROPPED) {
        ++m_dropCount;
        m_dropping = true;
        m_frame.clear();
        // What is held now is unknown: nothing counts as held until it is pressed again.
        m_held.clear();
        if (m_hotkeyDown)
            reports.append(Report::lostRelease);
        m_hotkeyDown = false;
        m_interrupted = false;
        return;
    }
    if (event.type == EV_SYN && event.code == SYN_REPORT) {
        if (m_dropping) {
            m_dropping = false;
            return;
        }
        for (const KeyChange &change : std::as_const(m_frame))
            apply(change, reports);
        m_frame.clear();
        return;
    }
    if (m_dropping || event.type != EV_KEY || event.code > KEY_MAX)
        return;
    // 2 is the auto-repeat of a key already down.
    if (event.value == 0 || event.value == 1)
        m_frame.append({int(event.code), event.value == 1});
}

void EvdevKeyDecoder::apply(const KeyChange &change, QList<Report> &reports)
{
    if (change.down) {
        if (m_held.contains(change.code))
            return;
        m_held.insert(change.code);
        if (change.code == m_code) {
            if (!m_hotkeyDown && modifiersHeld()) {
                m_hotkeyDown = true;
                m_interrupted = false;
                reports.append(Report::pressed);
            }
        } else if (m_hotkeyDown && m_modifiers.isEmpty() && !m_interrupted && !isModifierKey(change.code)) {
            m_interrupted = true;
            reports.append(Report::interrupted);
        }
        return;
    }
    m_held.remove(change.code);
    // The key itself ends a combination, whichever modifiers are still held.
    if (change.code == m_code && m_hotkeyDown) {
        m_hotkeyDown = false;
        m_interrupted = false;
        reports.append(Report::released);
    }
}

bool EvdevKeyDecoder::modifiersHeld() const
{
    for (const std::array<int, 2> &keys : m_modifiers) {
        if (!m_held.contains(keys[0]) && !m_held.contains(keys[1]))
            return false;
    }
    return true;
}
