#pragma once

#include "shell/coordinator/SettingsSection.h"

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class QWidget;
class WindowCoordinator;

// The program's windows, each made once by the coordinator from the maker the program gives it.
enum class WindowKind { settings, onboarding, about, legalLookup, history, update, marrow };

// What a window's maker may need beyond the coordinator's models.
struct WindowRequest {
    SettingsSection settingsSection = SettingsSection::general;
};

// Makes the root view of one window; the coordinator gives it its title and size and keeps it.
using WindowMaker = std::function<std::unique_ptr<QWidget>(WindowCoordinator &coordinator, const WindowRequest &request)>;
using WindowMakers = std::map<WindowKind, WindowMaker>;

// The title and the first size of each window.
struct WindowFrame {
    QString title;
    // Empty height: the content's own height at this width.
    QSize size;
    bool resizable = false;
    // The small windows (About, update, sibling product) have only a close button.
    bool minimizable = true;
};
WindowFrame windowFrame(WindowKind kind);

// Where a new window goes on the screen under the pointer: its frame (title bar and borders, as
// `frame` says) inside the screen's free area, centred where there is room. The content gets the
// size it asks for (`wanted`, and no less than it `needs` when it cannot shrink) as far as the
// area allows; what does not fit scrolls.
struct WindowPlacement {
    // Top left of the frame, as a top-level widget is moved.
    QPoint framePosition;
    // The window's inside.
    QSize size;
    bool scrolls = false;
    bool operator==(const WindowPlacement &) const = default;
};
WindowPlacement placeWindow(QSize wanted, QSize needs, QRect available, QMargins frame, int scrollBarExtent = 0);

// What the window manager adds around a window before it has said so itself: a title bar of up to
// this height and thin borders.
inline constexpr QMargins windowFrameAllowance{4, 32, 4, 4};
