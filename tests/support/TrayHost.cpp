#include "TrayHost.h"

#include "support/TestSupport.h"

#include <QSystemTrayIcon>

using namespace std::chrono_literals;

namespace {
// trayer takes the tray selection a while after it starts.
constexpr auto kTrayTimeout = 10s;
constexpr int kStopTimeoutMs = 3000;
} // namespace

bool TrayHost::start()
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("trayer"),
                    {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                     QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"),
                     QString::number(width), QStringLiteral("--height"), QString::number(height),
                     QStringLiteral("--transparent"), QStringLiteral("false")});
    if (!m_process.waitForStarted())
        return false;
    return TestSupport::waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, kTrayTimeout);
}

TrayHost::~TrayHost()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(kStopTimeoutMs)) {
        m_process.kill();
        m_process.waitForFinished(kStopTimeoutMs);
    }
}
