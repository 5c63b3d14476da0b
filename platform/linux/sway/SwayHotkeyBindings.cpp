#include "platform/linux/sway/SwayHotkeyBindings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// xkb keycodes are evdev codes shifted by 8.
constexpr int kXkbOffset = 8;
// The keys of a full-size keyboard (evdev 1–127, Escape to Compose); above are media and
// vendor keys, which nobody types in a chord.
constexpr int kFirstChordKey = 1 + kXkbOffset;
constexpr int kLastChordKey = 127 + kXkbOffset;
// sway prefers a binding whose lock and inhibit flags fit the moment: with both set, ours gives
// way to the user's own release bindings and still runs where there are none.
const QString kChordFlags = QStringLiteral("--release --locked --inhibited");

// The modifiers a hotkey key sets while held. AltGr is bound by its code, and which modifier that
// key sets depends on the layout: ISO_Level3_Shift (Mod5) on a German one, Alt_R (Mod1) on a US one.
QStringList heldModifiers(const QString &keysym)
{
    if (keysym == QLatin1String("ISO_Level3_Shift"))
        return {QStringLiteral("Mod5"), QStringLiteral("Mod1")};
    if (keysym == QLatin1String("Super_R"))
        return {QStringLiteral("Mod4")};
    if (keysym == QLatin1String("Control_R"))
        return {QStringLiteral("Control")};
    if (keysym == QLatin1String("Shift_R"))
        return {QStringLiteral("Shift")};
    if (keysym == QLatin1String("Alt_L"))
        return {QStringLiteral("Mod1")};
    return {};
}

QString swayModifier(const QString &xdgName)
{
    if (xdgName == QLatin1String("LOGO"))
        return QStringLiteral("Mod4");
    if (xdgName == QLatin1String("SHIFT"))
        return QStringLiteral("Shift");
    if (xdgName == QLatin1String("CTRL"))
        return QStringLiteral("Control");
    if (xdgName == QLatin1String("ALT"))
        return QStringLiteral("Mod1");
    return xdgName;
}

} // namespace

SwayHotkeyBindings::SwayHotkeyBindings(TriggerHotkey hotkey, QString word)
    : m_hotkey(std::move(hotkey)), m_word(std::move(word))
{
}

QString SwayHotkeyBindings::keyCombo() const
{
    // A modifier held alone is bound by its code: its keysym changes with the layout (AltGr is
    // Alt_R on a US layout).
    if (m_hotkey.modifiers.isEmpty())
        return QString::number(m_hotkey.evdevCode + kXkbOffset);
    QStringList parts;
    for (const QString &modifier : m_hotkey.modifiers)
        parts << swayModifier(modifier);
    parts << m_hotkey.keysym;
    return parts.join(QLatin1Char('+'));
}

QString SwayHotkeyBindings::command(bool down) const
{
    return QStringLiteral("nop ") + m_word + (down ? QStringLiteral("-down") : QStringLiteral("-up"));
}

QString SwayHotkeyBindings::chordCommand() const
{
    return QStringLiteral("nop ") + m_word + QStringLiteral("-chord");
}

QStringList SwayHotkeyBindings::chordCombos() const
{
    if (!m_hotkey.modifiers.isEmpty())
        return {};
    const int own = m_hotkey.evdevCode + kXkbOffset;
    QStringList combos;
    for (const QString &modifier : heldModifiers(m_hotkey.keysym)) {
        // With Shift held too (AltGr+Shift+Q): sway matches the modifiers exactly.
        QStringList prefixes{modifier + QLatin1Char('+')};
        if (modifier != QLatin1String("Shift"))
            prefixes << modifier + QStringLiteral("+Shift+");
        for (const QString &prefix : prefixes) {
            for (int code = kFirstChordKey; code <= kLastChordKey; ++code) {
                if (code != own)
                    combos << prefix + QString::number(code);
            }
        }
    }
    return combos;
}

QStringList SwayHotkeyBindings::bindCommands() const
{
    // --to-code: the combination stays on the same keys whatever layout is active.
    const QString verb = m_hotkey.modifiers.isEmpty() ? QStringLiteral("bindcode") : QStringLiteral("bindsym --to-code");
    QStringList commands{verb + QStringLiteral(" --no-repeat ") + keyCombo() + QLatin1Char(' ') + command(true),
                         verb + QStringLiteral(" --release ") + keyCombo() + QLatin1Char(' ') + command(false)};
    const QString chord = chordCommand();
    for (const QString &combo : chordCombos())
        commands << QStringLiteral("bindcode ") + kChordFlags + QLatin1Char(' ') + combo + QLatin1Char(' ') + chord;
    return commands;
}

QStringList SwayHotkeyBindings::unbindCommands() const
{
    const QString verb =
        m_hotkey.modifiers.isEmpty() ? QStringLiteral("unbindcode") : QStringLiteral("unbindsym --to-code");
    QStringList commands{verb + QLatin1Char(' ') + keyCombo(), verb + QStringLiteral(" --release ") + keyCombo()};
    for (const QString &combo : chordCombos())
        commands << QStringLiteral("unbindcode ") + kChordFlags + QLatin1Char(' ') + combo;
    return commands;
}

SwayHotkeyBindings::Edge SwayHotkeyBindings::edge(const QByteArray &bindingEvent) const
{
    const QJsonObject event = QJsonDocument::fromJson(bindingEvent).object();
    if (event.value(QLatin1String("change")).toString() != QLatin1String("run"))
        return Edge::none;
    const QString command = event.value(QLatin1String("binding")).toObject().value(QLatin1String("command")).toString();
    if (command == this->command(true))
        return Edge::pressed;
    if (command == this->command(false))
        return Edge::released;
    if (command == chordCommand())
        return Edge::chord;
    return Edge::none;
}

bool SwayHotkeyBindings::isReload(const QByteArray &workspaceEvent)
{
    return QJsonDocument::fromJson(workspaceEvent).object().value(QLatin1String("change")).toString()
        == QLatin1String("reload");
}

Problem SwayHotkeyBindings::commandResult(const QByteArray &reply)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply, &parseError);
    if (!document.isArray() || document.array().isEmpty())
        return Problem::because(QStringLiteral("sway gab keine lesbare Antwort"));
    for (const QJsonValue &result : document.array()) {
        const QJsonObject object = result.toObject();
        if (!object.value(QLatin1String("success")).toBool()) {
            const QString error = object.value(QLatin1String("error")).toString();
            return Problem::because(QStringLiteral("sway lehnte die Tastenbindung ab")
                                    + (error.isEmpty() ? QString() : QStringLiteral(": ") + error));
        }
    }
    return Problem::none();
}
