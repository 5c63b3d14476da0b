#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// A named piece of prepared text, inserted by speaking a trigger word and its name.
struct TextBlock {
    QString name;
    QString content;

    bool operator==(const TextBlock &) const = default;
    // Two blocks whose names differ only in letter case share an id.
    QString id() const { return name.toLower(); }

    static QList<TextBlock> builtIn();

    // The stored form: one JSON array of {"name","content"} objects, both keys required.
    static QByteArray encodeList(const QList<TextBlock> &blocks);
    static std::optional<QList<TextBlock>> decodeList(const QByteArray &json);
};
