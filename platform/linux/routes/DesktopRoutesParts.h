#pragma once

// What the desktop's routes hold, shared by the composition and the tables of the needs, each in
// its own file.

#include "platform/linux/routes/DesktopRoutes.h"
#include "platform/linux/routes/NeedRoutes.h"
#include "platform/linux/workspace/ActiveWindows.h"
#include "platform/linux/x11/SystemTrayX11.h"
#include "platform/services/KeyPoster.h"

#include <memory>

class StatusNotifierWatch;
class WaylandDisplay;

// The paste keys for the text inserter, which is made before their route is chosen: the chosen
// poster once there is one.
class ChosenKeyPoster final : public KeyPoster {
public:
    void choose(KeyPoster *chosen) { m_chosen = chosen; }
    const KeyPoster *chosen() const { return m_chosen; }
    bool isAvailable() const override { return m_chosen && m_chosen->isAvailable(); }
    QCoro::Task<Problem> postPaste(PasteKeys keys) override
    {
        if (!m_chosen)
            co_return Problem::because(QStringLiteral("Der Weg für die Tasten zum Einfügen wird noch gesucht"));
        QCoro::Task<Problem> posting = m_chosen->postPaste(keys);
        co_return co_await posting;
    }
    bool keyboardHeldElsewhere() override { return m_chosen && m_chosen->keyboardHeldElsewhere(); }
    bool detectsKeyboardHeldElsewhere() const override { return m_chosen && m_chosen->detectsKeyboardHeldElsewhere(); }

private:
    KeyPoster *m_chosen = nullptr;
};

// The frontmost program's source for the workspace, which is made before its route is chosen:
// the chosen source once there is one. It is held by both, so that either may end first.
struct FrontmostSlot {
    std::unique_ptr<ActiveWindows> chosen;
};

struct DesktopRoutes::Parts {
    Parts(Session givenSession, std::function<bool()> readsInputDevices, Notes notes);

    NeedTable<HotkeyTrigger> x11HotkeyTable() const;
    NeedTable<Pasteboard> clipboardTable() const;
    NeedTable<KeyPoster> pasteTable() const;
    NeedTable<PanelSurfaces> panelsTable() const;
    NeedTable<ActiveWindows> frontmostTable(const AccessibilityAtspi &accessibility) const;
    NeedTable<const SystemTrayX11> trayTable() const;
    static NeedTable<const AccessibilityAtspi> fieldReadingTable(const AccessibilityAtspi &accessibility);

    Session session;
    Notes notes;
    // The Wayland connection is made first, so it ends last: what was bound through it must end
    // before it.
    std::unique_ptr<WaylandDisplay> wayland;
    bool connected = false;
    std::unique_ptr<NeedRoutes<Pasteboard>> clipboard;
    std::unique_ptr<NeedRoutes<KeyPoster>> paste;
    ChosenKeyPoster keyPoster;
    std::unique_ptr<NeedRoutes<PanelSurfaces>> panels;
    std::shared_ptr<FrontmostSlot> frontmostSlot = std::make_shared<FrontmostSlot>();
    std::unique_ptr<NeedRoutes<ActiveWindows>> frontmost;
    std::unique_ptr<HotkeyTriggersLinux> hotkey;
    // On X11 the key tap holds the hotkey: its table is chosen once, as the other needs' are.
    std::unique_ptr<NeedRoutes<HotkeyTrigger>> x11Hotkey;
    std::unique_ptr<StatusNotifierWatch> statusNotifier;
    SystemTrayX11 xembed;
    // Qt takes one kind of tray for the whole run, as it makes its first tray icon: StatusNotifier
    // where the watcher says a host is registered then, else XEmbed (Qt 6.4). The routes are made
    // while the program starts, before the tray icon, and ask what Qt asks.
    bool trayIsStatusNotifier = false;
    std::unique_ptr<NeedRoutes<const SystemTrayX11>> tray;
};
