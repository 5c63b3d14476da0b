#include "system/HotkeyConfig.h"

#include <QJsonDocument>
#include <QJsonObject>

// The names of the keys as a Linux keyboard labels them; the stored raw values keep their old names.
QString displayName(ModifierKey key)
{
    switch (key) {
    case ModifierKey::altGr:
        return QStringLiteral("AltGr (rechte Alt-Taste)");
    case ModifierKey::rightSuper:
        return QStringLiteral("Rechte Super-Taste");
    case ModifierKey::rightControl:
        return QStringLiteral("Rechte Strg-Taste");
    case ModifierKey::rightShift:
        return QStringLiteral("Rechte Umschalttaste");
    case ModifierKey::fn:
        return QStringLiteral("Fn-Taste");
    case ModifierKey::leftAlt:
        return QStringLiteral("Linke Alt-Taste");
    }
    return {};
}

std::int64_t keyCode(ModifierKey key)
{
    switch (key) {
    case ModifierKey::altGr:
        return 61;
    case ModifierKey::rightSuper:
        return 54;
    case ModifierKey::rightControl:
        return 62;
    case ModifierKey::rightShift:
        return 60;
    case ModifierKey::fn:
        return 63;
    case ModifierKey::leftAlt:
        return 58;
    }
    return -1;
}

std::uint64_t flagMask(ModifierKey key)
{
    switch (key) {
    case ModifierKey::altGr:
        return ModifierBits::altGr;
    case ModifierKey::rightSuper:
        return ModifierBits::rightSuper;
    case ModifierKey::rightControl:
        return ModifierBits::rightControl;
    case ModifierKey::rightShift:
        return ModifierBits::rightShift;
    case ModifierKey::fn:
        return ModifierBits::fn;
    case ModifierKey::leftAlt:
        return ModifierBits::leftAlt;
    }
    return 0;
}

QString keysName(ComboHotkey combo)
{
    switch (combo) {
    case ComboHotkey::altSpace:
        return QStringLiteral("Alt + Leertaste");
    case ComboHotkey::controlSpace:
        return QStringLiteral("Strg + Leertaste");
    case ComboHotkey::superShiftD:
        return QStringLiteral("Super + Umschalt + D");
    }
    return {};
}

QString displayName(ComboHotkey combo)
{
    return keysName(combo) + QStringLiteral(" halten");
}

std::int64_t keyCode(ComboHotkey combo)
{
    switch (combo) {
    case ComboHotkey::altSpace:
    case ComboHotkey::controlSpace:
        return 49;
    case ComboHotkey::superShiftD:
        return 2;
    }
    return -1;
}

std::uint64_t requiredFlags(ComboHotkey combo)
{
    switch (combo) {
    case ComboHotkey::altSpace:
        return ModifierBits::alt;
    case ComboHotkey::controlSpace:
        return ModifierBits::control;
    case ComboHotkey::superShiftD:
        return ModifierBits::super | ModifierBits::shift;
    }
    return 0;
}

QString HotkeyConfig::keysName() const
{
    return mode == Mode::holdModifier ? ::displayName(modifier) : ::keysName(combo);
}

QString HotkeyConfig::displayName() const
{
    return keysName() + QStringLiteral(" halten");
}

HotkeyConfig HotkeyConfig::withUnchosenComboReplaced() const
{
    HotkeyConfig config = *this;
    if (mode == Mode::holdModifier && combo == formerDefaultCombo)
        config.combo = defaultConfig().combo;
    return config;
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
