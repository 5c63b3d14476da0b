#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// A window of sway's layout tree, as get_tree and the window events name it.
struct SwayWindow {
    qint64 id = 0;  // the container id, for [con_id=…] commands
    qint32 pid = 0; // 0 when sway does not know it
    QString appId;  // a Wayland window's app_id
    QString instance, className; // an Xwayland window's WM_CLASS (window_properties)

    bool operator==(const SwayWindow &) const = default;
};

// Reading sway's layout tree (get_tree) and its window events. The JSON comes from the compositor;
// nesting deeper than any real layout is not followed.
namespace SwayTree {

inline constexpr int maxDepth = 64;

// The node as a window; none for an output, a workspace or a split container.
std::optional<SwayWindow> window(const QJsonObject &node);
// The focused window anywhere in the tree (tiled, nested or floating); none when the focus is on
// an empty workspace or the tree is not one.
std::optional<SwayWindow> focused(const QByteArray &tree);
// The window with this container id; none when it has closed.
std::optional<SwayWindow> find(const QByteArray &tree, qint64 id);

// A window event: what changed ("focus", "close", "new", …) and the window it concerns.
struct WindowEvent {
    QString change;
    std::optional<SwayWindow> container;
};
WindowEvent windowEvent(const QByteArray &payload);

} // namespace SwayTree
