#pragma once

#include <QString>

#include <optional>

// The name a desktop entry gives an application id ("org.gnome.TextEditor" → "Texteditor"), in the
// user's language where the entry has it: the first "<id>.desktop" of the XDG application folders,
// "Name[de_DE]", then "Name[de]", then "Name" of its [Desktop Entry] group. None without such an
// entry, for an entry marked hidden, or for an id that is not a plain file name.
namespace DesktopEntryName {

std::optional<QString> of(const QString &applicationId);
// The same from an entry's text, for the given locale ("de_DE").
std::optional<QString> parse(const QString &entryText, const QString &locale);

} // namespace DesktopEntryName
