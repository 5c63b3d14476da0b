#pragma once

#include <QPoint>

// Real pointer clicks on the test's X server, as a user would make them.
namespace XTestPointer {

enum class Button { left = 1, right = 3 };

// Moves the pointer to the root position and clicks; false without an X server or XTest.
bool click(QPoint rootPosition, Button button);

} // namespace XTestPointer
