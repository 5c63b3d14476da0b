#pragma once

#include <QString>
#include <QUrl>

class QWidget;
class Workspace;

// Says so when a link or file found no program to open it, rather than a click that does nothing
// visible: a small message window that does not block. The opening is awaited: the notice comes
// once the desktop has said that no program serves. Main thread only.
namespace CannotOpenNotice {

// The window's object name, for tests.
inline constexpr const char *objectName = "cannotOpenNotice";

// Opens the page in the browser, or tells that there is none.
void openLink(Workspace &workspace, const QUrl &url, QWidget *parent = nullptr);
// The message window with this text.
void tell(const QString &text, QWidget *parent = nullptr);
// "… Das Protokoll liegt hier: <path>" after the reason none could show it.
QString logLocationText(const QString &reason, const QString &path);
// Opens the log with the desktop's program for it, or tells that there is none and where the log
// lies; `finished` goes before that (what has just been written to the log), when given.
void openLog(Workspace &workspace, const QString &finished = {}, QWidget *parent = nullptr);
// Shows the log in the file manager, or tells that there is none and where the log lies, after
// `finished`.
void revealLog(Workspace &workspace, const QString &finished);

} // namespace CannotOpenNotice
