#pragma once

#include "platform/core/UniqueFd.h"

#include <QObject>

#include <memory>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a signal on the main thread, so the program quits through its event
// loop and its shutdown runs: a recording still open is rescued, not lost with the process. The
// handler only writes the signal number to a pipe; everything else happens on the main thread.
// One instance at a time; it puts the earlier handlers back when it goes.
class TerminationSignals final : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

    // False when the pipe or the handlers could not be set up (or another instance holds them).
    bool isInstalled() const { return m_installed; }

signals:
    void received(int signalNumber);

private:
    void drain();

    struct Previous;
    std::unique_ptr<Previous> m_previous;
    UniqueFd m_readFd;
    UniqueFd m_writeFd;
    bool m_installed = false;
    QSocketNotifier *m_notifier = nullptr;
};
