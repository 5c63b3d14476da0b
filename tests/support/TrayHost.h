#pragma once

#include <QProcess>

// An XEmbed tray host (trayer) along the top edge of the harness's screen, stopped when the test
// ends.
class TrayHost {
public:
    // The strip the host takes at the top right.
    static constexpr int width = 120;
    static constexpr int height = 24;

    TrayHost() = default;
    TrayHost(const TrayHost &) = delete;
    TrayHost &operator=(const TrayHost &) = delete;
    ~TrayHost();

    // Starts the host; true once it owns the screen's tray selection.
    bool start();
    // Ends the host, as a panel that quits.
    void stop();

private:
    QProcess m_process;
};
