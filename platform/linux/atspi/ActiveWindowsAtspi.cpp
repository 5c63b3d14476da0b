#include "platform/linux/atspi/ActiveWindowsAtspi.h"

#include "platform/linux/atspi/AccessibilityAtspi.h"

#include <QFileInfo>

ActiveWindowsAtspi::ActiveWindowsAtspi(const AccessibilityAtspi &accessibility) : m_accessibility(accessibility) {}

bool ActiveWindowsAtspi::isAvailable() const
{
    return m_accessibility.isProcessTrusted();
}

std::optional<ActiveWindows::WindowId> ActiveWindowsAtspi::active() const
{
    // Our own windows are never the answer: while one of them is in front, nothing is.
    const auto process = m_accessibility.activeProcess();
    if (!process)
        return std::nullopt;
    m_lastPid = process->pid;
    m_lastName = process->name;
    return WindowId(process->pid);
}

std::optional<ActiveWindows::WindowId> ActiveWindowsAtspi::lastOther() const
{
    (void)active();
    if (!m_lastPid)
        return std::nullopt;
    return WindowId(*m_lastPid);
}

std::optional<ActiveWindows::WindowFacts> ActiveWindowsAtspi::facts(WindowId window) const
{
    const qint32 pid = qint32(window);
    if (pid <= 0 || !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)))
        return std::nullopt;
    WindowFacts facts;
    facts.pid = pid;
    if (m_lastPid == pid)
        facts.appId = m_lastName;
    return facts;
}
