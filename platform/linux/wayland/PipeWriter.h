#pragma once

#include "platform/core/UniqueFd.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

class QSocketNotifier;

// Writes bytes into a pipe another program reads (a paste from our clipboard) without ever
// blocking the main loop: what the pipe does not take now goes when it is writable again. A reader
// that stops reading is given up after the bound, and the pipe closed. Emits `done` once, at the
// end either way.
class PipeWriter final : public QObject {
    Q_OBJECT
public:
    PipeWriter(UniqueFd fd, QByteArray bytes, std::chrono::milliseconds bound, QObject *parent = nullptr);
    ~PipeWriter() override;

    // Writes what the pipe takes now; the rest follows from the loop.
    void start();
    bool isDone() const { return !m_fd; }
    // True when every byte was written.
    bool wroteAll() const { return m_written == m_bytes.size(); }

signals:
    void done();

private:
    void writeSome();
    void finish();

    UniqueFd m_fd;
    QByteArray m_bytes;
    qsizetype m_written = 0;
    std::unique_ptr<QSocketNotifier> m_writable;
    QTimer m_giveUp;
};
