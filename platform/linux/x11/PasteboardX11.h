#pragma once

#include "platform/services/Pasteboard.h"

#include <chrono>
#include <memory>

// The X11 CLIPBOARD through QClipboard, so only while Qt runs on xcb (on a Wayland desktop through
// Xwayland, which the compositor bridges to the Wayland programs); unavailable on any other Qt
// platform. X11 holds one item with many types, so a read gives at most one item and a write of
// several items merges them (an earlier item's type wins).
class PasteboardX11 final : public Pasteboard {
public:
    // How long one read waits for the clipboard's owner, and how much it takes.
    static constexpr std::chrono::milliseconds readBound{1000};
    static constexpr qsizetype readLimit = 64 * 1024 * 1024;

    PasteboardX11();
    ~PasteboardX11() override;
    PasteboardX11(const PasteboardX11 &) = delete;
    PasteboardX11 &operator=(const PasteboardX11 &) = delete;

    bool isAvailable() const override;
    std::vector<QStringList> itemTypes() const override;
    std::optional<QByteArray> data(int item, const QString &type) const override;
    // Another program's contents on a connection of our own, bounded by readBound, readLimit
    // and the budget; our own from memory.
    PasteboardRead read(int item, const QString &type, const PasteboardReadBudget &budget) const override;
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
