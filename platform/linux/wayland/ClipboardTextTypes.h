#pragma once

#include "platform/services/Pasteboard.h"

#include <QStringList>

#include <vector>

// The names under which Wayland and X11 programs ask for plain text. A clipboard that offers only
// one of them is not pasteable in programs that ask for another (Xwayland programs ask for
// UTF8_STRING, older ones for STRING or TEXT).
class ClipboardTextTypes {
public:
    // The UTF-8 types, ours first.
    static QStringList utf8Aliases();
    // The item with every alias the text in it lacks, taken from its first text type in the order of
    // utf8Aliases(); an item without text is returned as it is.
    static PasteboardItem withAliases(PasteboardItem item);
    // One clipboard holds one item: the items merged, an earlier item's type winning.
    static PasteboardItem merged(const std::vector<PasteboardItem> &items);
};
