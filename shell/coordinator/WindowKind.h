#pragma once

#include "shell/coordinator/SettingsSection.h"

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
