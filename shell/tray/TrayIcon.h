#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

class DictationPhase;

// The tray item's icon in three states a user tells apart at a glance, plus one for the work after
// the recording. Each is a symbolic icon of our own theme folder ("…-symbolic", installed under
// share/icons/hicolor), so a StatusNotifierItem host that finds it recolours it to its panel; a host
// that draws the pixmaps gets the same drawing in the palette's window-text colour.
namespace TrayIcon {

enum class State { idle, recording, busy, error };

State stateOf(const DictationPhase &phase);
// "com.marrowgate.quillmar-recording-symbolic".
QString themeName(State state);
// The drawing at that size in that colour (transparent around it).
QImage image(State state, int size, const QColor &color);
// Named after the theme icon; drawn in the application palette's window-text colour at the
// moment it is drawn.
QIcon icon(State state);

} // namespace TrayIcon
