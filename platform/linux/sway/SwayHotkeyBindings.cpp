#include "platform/linux/sway/SwayHotkeyBindings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// xkb keycodes are evdev codes shifted by 8.
constexpr int kXkbOffset = 8;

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

QStringList SwayHotkeyBindings::bindCommands() const
{
    // --to-code: the combination stays on the same keys whatever layout is active.
    const QString verb = m_hotkey.modifiers.isEmpty() ? QStringLiteral("bindcode") : QStringLiteral("bindsym --to-code");
    return {verb + QStringLiteral(" --no-repeat ") + keyCombo() + QLatin1Char(' ') + command(true),
            verb + QStringLiteral(" --release ") + keyCombo() + QLatin1Char(' ') + command(false)};
}

QStringList SwayHotkeyBindings::unbindCommands() const
{
    const QString verb =
        m_hotkey.modifiers.isEmpty() ? QStringLiteral("unbindcode") : QStringLiteral("unbindsym --to-code");
    return {verb + QLatin1Char(' ') + keyCombo(), verb + QStringLiteral(" --release ") + keyCombo()};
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
