#pragma once

// What the benches that start the real program share: waiting on a condition of it, and its log.

#include "base/DiagnosticsLog.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QThread>

#include <functional>

namespace ProgramBench {

// Looks at the condition every `pollMs` until it holds or `timeoutMs` have passed.
inline bool waitFor(const std::function<bool()> &condition, int timeoutMs, int pollMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(pollMs);
    }
    return true;
}

// The program's log as it stands now; empty while there is none.
inline QString logText()
{
    QFile file(DiagnosticsLog::filePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace ProgramBench
