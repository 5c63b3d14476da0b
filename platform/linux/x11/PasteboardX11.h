#pragma once

#include "platform/services/Pasteboard.h"

#include <memory>

// The X11 CLIPBOARD through QClipboard, so only while Qt runs on xcb (on a Wayland desktop through
// Xwayland, which the compositor bridges to the Wayland programs); unavailable on any other Qt
// platform. X11 holds one item with many types, so a read gives at most one item and a write of
// several items merges them (an earlier item's type wins).
class PasteboardX11 final : public Pasteboard {
public:
    PasteboardX11();
    ~PasteboardX11() override;
    PasteboardX11(const PasteboardX11 &) = delete;
    PasteboardX11 &operator=(const PasteboardX11 &) = delete;

    bool isAvailable() const override;
    std::vector<QStringList> itemTypes() const override;
    std::optional<QByteArray> data(int item, const QString &type) const override;
    void clear() override;
    void writeItems(const std::vector<PasteboardItem> &items) override;
    void setString(const QString &text) override;
    // Qt hands the clipboard to a manager at exit (the freedesktop clipboard-manager protocol) when
    // one owns the CLIPBOARD_MANAGER selection.
    bool outlivesProgram() const override;
    // On a Wayland desktop: once the compositor has asked for the types (TARGETS) of what was
    // last written. On an X11 desktop nobody asks before a paste, so always.
    bool isOffered() const override;

private:
    class Watch;
    void written();

    std::unique_ptr<Watch> m_watch;
};
