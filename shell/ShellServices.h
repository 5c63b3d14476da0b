#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// What the shell asks of services that live in the other subsystems and the platform layer. The
// application delegate fills it in (permissions manager, workspace, law update service); an empty
// member falls back to the Qt default where there is one, otherwise the call is only logged.
struct ShellServices {
    // The Accessibility prompt when the program is not trusted; its answer is not used.
    std::function<void()> requestAccessibility;
    // The desktop's settings page for the Accessibility permission.
    std::function<void()> openAccessibilitySettings;
    // Starts a law update check at once.
    std::function<void()> checkLawsNow;
    // Opens a file with its default application.
    std::function<void(const QString &path)> openFile;
    // Shows a file selected in the file manager.
    std::function<void(const QString &path)> revealFile;
    // Opens a web address in the default browser.
    std::function<void(const QUrl &url)> openUrl;
    // Ends the program.
    std::function<void()> quit;
};

// The given services with every empty member filled: the Qt defaults for opening files and web
// addresses and for quitting, and a log line for the rest.
ShellServices withDefaults(ShellServices services);
