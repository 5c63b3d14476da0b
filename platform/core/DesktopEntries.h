#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Desktop entries ("<id>.desktop" in the XDG application folders), as far as the program needs
// them: the name in the user's language, the window class and whether the program is a terminal.
// Entries are written by other programs, so every reader here takes at most `maxFileBytes`.
namespace DesktopEntries {

// Real entries are a few kilobytes; a file larger than this is not one and is skipped whole.
inline constexpr qint64 maxFileBytes = 256 * 1024;

struct Entry {
    QString id;   // file base name without ".desktop"
    QString name; // "Name[de_DE]", then "Name[de]", then "Name" of the [Desktop Entry] group
    QString startupWMClass;
    bool terminalEmulator = false; // Categories has TerminalEmulator
    bool hidden = false;           // Hidden=true: the entry counts as deleted

    bool operator==(const Entry &) const = default;
};

// The [Desktop Entry] group of an entry's text, for the locale ("de_DE"); keys and values are
// trimmed, comments skipped, the first of a repeated key counts.
Entry parse(const QString &text, const QString &locale);

// One file; none when it cannot be read or is larger than `maxFileBytes`.
std::optional<Entry> readFile(const QString &path, const QString &locale);

// The entries of these folders: a later folder loses to an earlier one with the same id, and a
// hidden entry hides the same id further down. Hidden entries are left out.
QList<Entry> readFolders(const QStringList &folders, const QString &locale);

// The entry for a window's WM_CLASS instance and class: StartupWMClass first, then the file
// name, both without regard to case.
std::optional<Entry> match(const QList<Entry> &entries, const QString &instance, const QString &className);

// Whether a window is a terminal emulator's: its entry says so, or, without an entry, one of
// its names is a well-known terminal's.
bool isTerminal(const std::optional<Entry> &entry, const QStringList &names);

} // namespace DesktopEntries
