#pragma once

#include <QPoint>

// Real pointer moves and clicks on the test's X server, as a user would make them.
namespace XTestPointer {

enum class Button { left = 1, right = 3 };

// Each returns false without an X server or XTest.
bool move(QPoint rootPosition);
bool press(Button button);
bool release(Button button);
// Moves the pointer to the root position and clicks.
bool click(QPoint rootPosition, Button button);

} // namespace XTestPointer
