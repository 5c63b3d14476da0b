#pragma once

#include "platform/services/KeyPoster.h"

#include <memory>

// Control+V (or Control+Shift+V) through XTest on a connection of its own.
class KeyPosterX11 final : public KeyPoster {
public:
    KeyPosterX11();
    ~KeyPosterX11() override;

    bool isAvailable() const override;
    QCoro::Task<Problem> postPaste(PasteKeys keys) override;
    // The same at once: nothing here waits for an answer.
    Problem pasteNow(PasteKeys keys);
    bool keyboardHeldElsewhere() override;
    bool detectsKeyboardHeldElsewhere() const override { return true; }

private:
    struct Connection;
    bool connect();
    std::unique_ptr<Connection> m_connection;
};
