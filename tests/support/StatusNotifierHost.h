#pragma once

#include <QStringList>
#include <QThread>

// A StatusNotifier watcher with a host, as a panel with a tray (waybar, KDE's, GNOME's AppIndicator
// extension) puts it on the session bus: it comes and goes as the test says and records the items
// that register with it. It answers on a thread of its own, as another process would, so that a
// call that waits for it on the main thread gets its answer.
class StatusNotifierHost {
public:
    StatusNotifierHost();
    ~StatusNotifierHost();
    StatusNotifierHost(const StatusNotifierHost &) = delete;
    StatusNotifierHost &operator=(const StatusNotifierHost &) = delete;

    // Takes the watcher's name; false when another has it.
    bool start();
    void stop();
    // Every item that registered, in order, also those of an earlier start.
    QStringList items() const;

private:
    class Watcher;
    QThread m_thread;
    Watcher *m_watcher = nullptr;
};
