#pragma once

#include "platform/services/KeyEventTap.h"

#include <memory>
#include <vector>

// The key event tap on X11: XInput2 raw key events of the master keyboards, selected on the root
// window through a connection of its own. Raw events are passive, so the keys still reach the
// focused application unchanged.
class KeyEventTapX11 final : public KeyEventTap {
    Q_OBJECT
public:
    // keyMap translates key symbols (of each key's first level) into the program's key codes.
    explicit KeyEventTapX11(std::span<const KeySymbolMapping> keyMap, QObject *parent = nullptr);
    ~KeyEventTapX11() override;

    bool isAvailable() const override;
    bool start() override;
    void stop() override;
    bool exists() const override;
    bool isEnabled() const override;
    void enable() override;
    KeyboardState currentState() const override;

private:
    struct Connection;
    void drain();
    void rebuildKeycodeTable();
    void handleRaw(int xKeycode, bool press);

    std::vector<KeySymbolMapping> m_keyMap;
    std::unique_ptr<Connection> m_connection;
};
