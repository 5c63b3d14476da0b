#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Starting a desktop entry's program with a file, for a file whose own type names no program
// but one of its parent types does (the log, text/x-log, opened by the program for text/plain):
// xdg-open's own search does not look at the parents. Never through a shell: the file is one
// argument whatever it holds.
namespace DesktopEntryLaunch {

struct Command {
    QStringList arguments; // the program, then its arguments
    bool terminal = false; // Terminal=true: the program wants a terminal around it
};

// The command the [Desktop Entry] group of `entryText` runs to open `file`: its Exec split by the
// desktop-entry quoting rules, the field codes filled (%f %F %u %U the file, %i the icon, %c the
// name, %k `entryPath`, %% a percent sign; the old codes dropped), the file appended where no code
// takes it. None for an entry marked Hidden=true (deleted), without an Exec, or with one whose
// quoting is broken.
std::optional<Command> command(const QString &entryText, const QString &entryPath, const QString &file);

// The file of a desktop-file id ("org.gnome.TextEditor.desktop", "kde-kate.desktop" for
// kde/kate.desktop) in the XDG application folders, the user's first.
std::optional<QString> findEntry(const QString &id);

// Starts the entry's program with the file, detached. False when the entry is not found, is
// hidden, names no command, wants a terminal where there is none, or its program does not start.
bool launch(const QString &id, const QString &file);

} // namespace DesktopEntryLaunch
