#pragma once

#include "platform/services/Pasteboard.h"

// The X11 CLIPBOARD through QClipboard. X11 holds one item with many types, so a read gives at
// most one item and a write of several items merges them (an earlier item's type wins).
class PasteboardX11 final : public Pasteboard {
public:
    bool isAvailable() const override;
    std::vector<QStringList> itemTypes() const override;
    std::optional<QByteArray> data(int item, const QString &type) const override;
    void clear() override;
    void writeItems(const std::vector<PasteboardItem> &items) override;
    void setString(const QString &text) override;
    // Qt hands the clipboard to a manager at exit (the freedesktop clipboard-manager protocol) when
    // one owns the CLIPBOARD_MANAGER selection.
    bool outlivesProgram() const override;
};
