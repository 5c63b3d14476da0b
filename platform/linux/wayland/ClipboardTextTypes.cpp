#include "platform/linux/wayland/ClipboardTextTypes.h"

QStringList ClipboardTextTypes::utf8Aliases()
{
    // STRING is Latin-1 by its definition; Wayland clipboards hand UTF-8 under it as wl-copy does,
    // and the programs that still ask for it take that.
    return {Pasteboard::plainTextType, QStringLiteral("text/plain"), QStringLiteral("UTF8_STRING"),
            QStringLiteral("TEXT"), QStringLiteral("STRING")};
}

PasteboardItem ClipboardTextTypes::withAliases(PasteboardItem item)
{
    const QStringList aliases = utf8Aliases();
    const QByteArray *text = nullptr;
    for (const QString &alias : aliases) {
        if (const auto found = item.find(alias); found != item.end()) {
            text = &found->second;
            break;
        }
    }
    if (!text)
        return item;
    const QByteArray bytes = *text;
    for (const QString &alias : aliases)
        item.try_emplace(alias, bytes);
    return item;
}

PasteboardItem ClipboardTextTypes::merged(const std::vector<PasteboardItem> &items)
{
    PasteboardItem merged;
    for (const PasteboardItem &item : items) {
        for (const auto &[type, bytes] : item)
            merged.try_emplace(type, bytes);
    }
    return merged;
}
