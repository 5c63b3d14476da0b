// A second start asks the running copy over the session bus what it does: opens its settings
// where no tray serves, else nothing (the tray's menu is the way in). The name is the GNOME
// toggle's too: the toggle coming and going must not take it from the running copy.

#include "platform/linux/dbus/SecondStartDBus.h"
#include "platform/linux/gnome/DictationToggleDBus.h"

#include "support/PrivateBus.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>
#include <variant>

namespace {

// The second copy's question, from a connection of its own on another thread, as another process
// asks: the running copy answers on this thread meanwhile.
std::variant<bool, QString> askFromElsewhere(PrivateBus &bus)
{
    QDBusConnection asker = bus.connect(QStringLiteral("second-start"));
    QFuture<std::variant<bool, QString>> asked = QtConcurrent::run([asker] { return SecondStartDBus::askRunningCopy(asker); });
    // Longer than the question's own bound, so that its answer (or its time-out) is what counts.
    if (!TestSupport::waitUntil([&] { return asked.isFinished(); }, std::chrono::seconds(15)))
        return QStringLiteral("(the test gave up waiting)");
    QDBusConnection::disconnectFromBus(QStringLiteral("second-start"));
    return asked.result();
}

} // namespace

TEST(SecondStartDBus, TheRunningCopySaysWhetherItOpensItsSettings)
{
    PrivateBus bus;
    if (!bus.isUp())
        GTEST_SKIP() << "dbus-daemon is not installed";
    QDBusConnection running = bus.connect(QStringLiteral("running-copy"));
    const struct {
        const char *what;
        bool serving;
        bool trayServes;
        // The GNOME toggle takes the same name and gives it back meanwhile.
        bool toggleCameAndWent;
        std::optional<bool> answer; // none: no answer, with a reason
    } cases[] = {
        {"no running copy on the bus", false, false, false, std::nullopt},
        {"a tray serves", true, true, false, false},
        {"no tray serves", true, false, false, true},
        {"no tray, after the GNOME toggle came and went", true, false, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const bool trayServes = c.trayServes;
        SecondStartDBus secondStart(running, [trayServes] { return !trayServes; });
        QSignalSpy opened(&secondStart, &SecondStartDBus::settingsRequested);
        if (c.serving) {
            ASSERT_TRUE(secondStart.serve().isNone());
        }
        if (c.toggleCameAndWent) {
            DictationToggleDBus toggle(running);
            ASSERT_TRUE(toggle.serve().isNone()) << "the name is ours already";
            toggle.unserve();
        }
        const std::variant<bool, QString> asked = askFromElsewhere(bus);
        if (!c.answer) {
            ASSERT_TRUE(std::holds_alternative<QString>(asked));
            EXPECT_FALSE(std::get<QString>(asked).isEmpty());
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<bool>(asked)) << std::get<QString>(asked).toStdString();
        EXPECT_EQ(std::get<bool>(asked), *c.answer);
        // The window opens after the answer, so the second copy never waits on it.
        if (*c.answer) {
            EXPECT_TRUE(TestSupport::waitUntil([&] { return !opened.isEmpty(); }, std::chrono::seconds(10)));
        }
        EXPECT_EQ(opened.size(), *c.answer ? 1 : 0);
    }
}
