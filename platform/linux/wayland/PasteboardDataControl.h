#pragma once

#include "platform/core/Problem.h"
#include "platform/services/Pasteboard.h"

#include <chrono>
#include <memory>

class WaylandDisplay;

// The seat's clipboard through a data-control device of our own (zwlr_data_control_manager_v1:
// sway, KWin and other wlroots compositors; not GNOME). Unlike Qt's clipboard it needs no focused
// surface: what we set is the selection at once, and the current selection can be read for the
// restore after a paste. Wayland holds one item with many types: a read gives at most one item, a
// write of several merges them (an earlier item's type wins). The display must outlive it.
class PasteboardDataControl final : public Pasteboard {
public:
    // How long a read waits for the clipboard's owner, and how much it takes.
    static constexpr std::chrono::milliseconds readBound{1000};
    static constexpr qsizetype readLimit = 64 * 1024 * 1024;
    // How long a program pasting from us may take to read what we hand it.
    static constexpr std::chrono::milliseconds sendBound{10000};

    explicit PasteboardDataControl(WaylandDisplay &display);
    ~PasteboardDataControl() override;
    PasteboardDataControl(const PasteboardDataControl &) = delete;
    PasteboardDataControl &operator=(const PasteboardDataControl &) = delete;

    // Makes the device on the seat and waits (bounded) for the current selection; the display must
    // be open. Again after success: nothing happens.
    Problem open();
    bool isOpen() const;

    // True when the device is open (before open(): when the compositor offers data control).
    bool isAvailable() const override;
    std::vector<QStringList> itemTypes() const override;
    std::optional<QByteArray> data(int item, const QString &type) const override;
    // Within the tighter of readBound and readLimit and the budget.
    PasteboardRead read(int item, const QString &type, const PasteboardReadBudget &budget) const override;
    void clear() override;
    void writeItems(const std::vector<PasteboardItem> &items) override;
    void setString(const QString &text) override;
    // The selection ends with the program that holds it; no clipboard manager is asked.
    bool outlivesProgram() const override { return false; }

private:
    struct Device;
    WaylandDisplay &m_display;
    std::unique_ptr<Device> m_device;
};
