#include "platform/linux/wayland/WaylandDisplay.h"
#include "platform/core/UniqueFd.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

// A socket where a compositor would listen, which connects and then answers nothing (or hangs up).
UniqueFd listeningSocket(const QString &path)
{
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = path.toLocal8Bit();
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    if (::bind(fd.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 || ::listen(fd.get(), 4) != 0)
        return {};
    return fd;
}

class WaylandDisplayTest : public ::testing::Test {
public:
    void SetUp() override { m_earlier = qgetenv("WAYLAND_DISPLAY"); }
    void TearDown() override { qputenv("WAYLAND_DISPLAY", m_earlier); }

private:
    QByteArray m_earlier;
};

} // namespace

TEST_F(WaylandDisplayTest, SaysWhyThereIsNoConnection)
{
    QTemporaryDir folder;
    struct Case {
        const char *name;
        QByteArray display;
        const char *reason;
    };
    const Case cases[] = {
        {"no Wayland session", {}, "WAYLAND_DISPLAY"},
        {"no compositor at the socket", (folder.path() + QStringLiteral("/wayland-none")).toLocal8Bit(), "Keine Verbindung"},
    };
    for (const Case &c : cases) {
        qputenv("WAYLAND_DISPLAY", c.display);
        WaylandDisplay display;
        const Problem problem = display.open();
        EXPECT_TRUE(problem.reason().contains(QLatin1String(c.reason))) << c.name << ": " << problem.reason().toStdString();
        EXPECT_FALSE(display.isOpen()) << c.name;
        EXPECT_FALSE(display.offers("wl_seat")) << c.name;
    }
}

TEST_F(WaylandDisplayTest, ACompositorThatDoesNotAnswerCostsTheBoundAndOneThatHangsUpIsLost)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("wayland-mute"));
    const UniqueFd listening = listeningSocket(path);
    ASSERT_TRUE(listening);
    qputenv("WAYLAND_DISPLAY", path.toLocal8Bit());
    {
        // Connected (the backlog takes it) and never read.
        WaylandDisplay display;
        QElapsedTimer timer;
        timer.start();
        const Problem problem = display.open();
        EXPECT_TRUE(problem.reason().contains(QLatin1String("antwortet nicht"))) << problem.reason().toStdString();
        EXPECT_GE(timer.elapsed(), 1000);
        EXPECT_LT(timer.elapsed(), 5000);
        EXPECT_FALSE(display.isOpen());
    }
    {
        // Let the first connection go, then hang up on the next one as soon as it comes.
        UniqueFd(::accept(listening.get(), nullptr, nullptr));
        std::thread compositor([&] { UniqueFd(::accept(listening.get(), nullptr, nullptr)); });
        WaylandDisplay display;
        QElapsedTimer timer;
        timer.start();
        const Problem problem = display.open();
        compositor.join();
        EXPECT_TRUE(problem.reason().contains(QLatin1String("abgebrochen"))) << problem.reason().toStdString();
        EXPECT_LT(timer.elapsed(), 1000) << "a closed socket is known at once, not at the bound";
        EXPECT_FALSE(display.isOpen());
    }
}
