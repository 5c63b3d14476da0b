#pragma once

class QWidget;

// The pointing hand while the pointer is over the widget (link-like buttons); leaving it brings
// back the cursor that was current before.
void pointingHandCursor(QWidget *widget);
