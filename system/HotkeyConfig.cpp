#include "system/HotkeyConfig.h"

#include <QJsonDocument>
#include <QJsonObject>

// The names of the keys as a Linux keyboard labels them; the stored raw values keep their old names.
QString displayName(ModifierKey key)
{
    switch (key) {
    case ModifierKey::rightOption:
        return QStringLiteral("AltGr (rechte Alt-Taste)");
    case ModifierKey::rightCommand:
        return QStringLiteral("Rechte Super-Taste");
    case ModifierKey::rightControl:
        return QStringLiteral("Rechte Strg-Taste");
    case ModifierKey::rightShift:
        return QStringLiteral("Rechte Umschalttaste");
    case ModifierKey::fn:
        return QStringLiteral("Fn-Taste");
    case ModifierKey::leftOption:
        return QStringLiteral("Linke Alt-Taste");
    }
    return {};
}

std::int64_t keyCode(ModifierKey key)
{
    switch (key) {
    case ModifierKey::rightOption:
        return 61;
    case ModifierKey::rightCommand:
        return 54;
    case ModifierKey::rightControl:
        return 62;
    case ModifierKey::rightShift:
        return 60;
    case ModifierKey::fn:
        return 63;
    case ModifierKey::leftOption:
        return 58;
    }
    return -1;
}

std::uint64_t flagMask(ModifierKey key)
{
    switch (key) {
    case ModifierKey::rightOption:
        return EventFlags::rightOption;
    case ModifierKey::rightCommand:
        return EventFlags::rightCommand;
    case ModifierKey::rightControl:
        return EventFlags::rightControl;
    case ModifierKey::rightShift:
        return EventFlags::rightShift;
    case ModifierKey::fn:
        return EventFlags::secondaryFn;
    case ModifierKey::leftOption:
        return EventFlags::leftOption;
    }
    return 0;
}

QString displayName(ComboHotkey combo)
{
    switch (combo) {
    case ComboHotkey::optionSpace:
        return QStringLiteral("Alt + Leertaste halten");
    case ComboHotkey::controlSpace:
        return QStringLiteral("Strg + Leertaste halten");
    case ComboHotkey::commandShiftD:
        return QStringLiteral("Super + Umschalt + D halten");
    }
    return {};
}

std::int64_t keyCode(ComboHotkey combo)
{
    switch (combo) {
    case ComboHotkey::optionSpace:
    case ComboHotkey::controlSpace:
        return 49;
    case ComboHotkey::commandShiftD:
        return 2;
    }
    return -1;
}

std::uint64_t requiredFlags(ComboHotkey combo)
{
    switch (combo) {
    case ComboHotkey::optionSpace:
        return EventFlags::option;
    case ComboHotkey::controlSpace:
        return EventFlags::control;
    case ComboHotkey::commandShiftD:
        return EventFlags::command | EventFlags::shift;
    }
    return 0;
}

QString HotkeyConfig::displayName() const
{
    if (mode == Mode::holdModifier)
        return ::displayName(modifier) + QStringLiteral(" halten");
    return ::displayName(combo);
}

QByteArray HotkeyConfig::toJson() const
{
    // Written by hand to keep the member order mode, modifier, combo.
    return QByteArray("{\"mode\":\"") + rawValue(mode).toUtf8() + "\",\"modifier\":\"" + rawValue(modifier).toUtf8()
        + "\",\"combo\":\"" + rawValue(combo).toUtf8() + "\"}";
}

std::optional<HotkeyConfig> HotkeyConfig::fromJson(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    const auto member = [&]<typename E>(const char *name) -> std::optional<E> {
        const QJsonValue v = object.value(QLatin1String(name));
        if (!v.isString())
            return std::nullopt;
        return fromRawValue<E>(v.toString());
    };
    const auto mode = member.operator()<Mode>("mode");
    const auto modifier = member.operator()<ModifierKey>("modifier");
    const auto combo = member.operator()<ComboHotkey>("combo");
    if (!mode || !modifier || !combo)
        return std::nullopt;
    return HotkeyConfig{*mode, *modifier, *combo};
}
