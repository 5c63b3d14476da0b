#include "platform/linux/sway/SwayTree.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <functional>

namespace {

// Visits the node and every node below it (tiled and floating) until the visitor says stop.
bool visit(const QJsonObject &node, int depth, const std::function<bool(const QJsonObject &)> &stop)
{
    if (depth > SwayTree::maxDepth)
        return false;
    if (stop(node))
        return true;
    for (const QLatin1String key : {QLatin1String("nodes"), QLatin1String("floating_nodes")}) {
        const QJsonArray children = node.value(key).toArray();
        for (const QJsonValue &child : children)
            if (child.isObject() && visit(child.toObject(), depth + 1, stop))
                return true;
    }
    return false;
}

QJsonObject rootOf(const QByteArray &tree)
{
    return QJsonDocument::fromJson(tree).object();
}

} // namespace

namespace SwayTree {

std::optional<SwayWindow> window(const QJsonObject &node)
{
    const QString type = node.value(QLatin1String("type")).toString();
    if (type != QLatin1String("con") && type != QLatin1String("floating_con"))
        return std::nullopt;
    const QJsonObject properties = node.value(QLatin1String("window_properties")).toObject();
    SwayWindow window;
    window.id = node.value(QLatin1String("id")).toInteger();
    window.pid = qint32(node.value(QLatin1String("pid")).toInteger());
    window.appId = node.value(QLatin1String("app_id")).toString();
    window.instance = properties.value(QLatin1String("instance")).toString();
    window.className = properties.value(QLatin1String("class")).toString();
    // A split container has neither an app id nor window properties (sway writes app_id only on views).
    if (!node.contains(QLatin1String("app_id")) && !node.contains(QLatin1String("window_properties")))
        return std::nullopt;
    if (window.id <= 0)
        return std::nullopt;
    return window;
}

std::optional<SwayWindow> focused(const QByteArray &tree)
{
    std::optional<SwayWindow> found;
    visit(rootOf(tree), 0, [&found](const QJsonObject &node) {
        if (!node.value(QLatin1String("focused")).toBool())
            return false;
        found = window(node);
        return true;
    });
    return found;
}

std::optional<SwayWindow> find(const QByteArray &tree, qint64 id)
{
    std::optional<SwayWindow> found;
    visit(rootOf(tree), 0, [&found, id](const QJsonObject &node) {
        if (node.value(QLatin1String("id")).toInteger() != id)
            return false;
        found = window(node);
        return true;
    });
    return found;
}

WindowEvent windowEvent(const QByteArray &payload)
{
    const QJsonObject event = QJsonDocument::fromJson(payload).object();
    return {event.value(QLatin1String("change")).toString(), window(event.value(QLatin1String("container")).toObject())};
}

} // namespace SwayTree
