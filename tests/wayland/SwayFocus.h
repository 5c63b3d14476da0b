#pragma once

#include "support/DesktopHarness.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>
#include <vector>

// The process of sway's focused window, as swaymsg reports it; none off sway.
inline std::optional<qint64> swayFocusedProcess()
{
    const auto tree = DesktopHarness::run(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
    std::vector<QJsonObject> nodes{QJsonDocument::fromJson(tree.value_or(QString()).toUtf8()).object()};
    while (!nodes.empty()) {
        const QJsonObject node = nodes.back();
        nodes.pop_back();
        if (node.value(QStringLiteral("focused")).toBool())
            return node.value(QStringLiteral("pid")).toInteger();
        for (const char *children : {"nodes", "floating_nodes"}) {
            for (const QJsonValue &child : node.value(QLatin1String(children)).toArray())
                nodes.push_back(child.toObject());
        }
    }
    return std::nullopt;
}
