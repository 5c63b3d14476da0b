#include "TrayHost.h"

#include "platform/linux/x11/SystemTrayX11.h"
#include "support/TestSupport.h"

using namespace std::chrono_literals;

namespace {
// trayer takes the tray selection a while after it starts.
constexpr auto kTrayTimeout = 10s;
constexpr int kStopTimeoutMs = 3000;
} // namespace

bool TrayHost::start()
{
    const SystemTrayX11 selection;
    if (m_process.state() != QProcess::NotRunning)
        return selection.hasManager();
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("trayer"),
                    {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                     QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"),
                     QString::number(width), QStringLiteral("--height"), QString::number(height),
                     QStringLiteral("--transparent"), QStringLiteral("false")});
    if (!m_process.waitForStarted())
        return false;
    // The selection, not Qt's word: in a run that began with a StatusNotifier host Qt also says
    // yes for an XEmbed tray, where its icon never goes.
    return TestSupport::waitUntil([&] { return selection.hasManager(); }, kTrayTimeout);
}

TrayHost::~TrayHost()
{
    stop();
}

void TrayHost::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(kStopTimeoutMs)) {
        m_process.kill();
        m_process.waitForFinished(kStopTimeoutMs);
    }
}
