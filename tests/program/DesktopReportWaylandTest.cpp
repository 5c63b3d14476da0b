// What the program tells the user of each Wayland test desktop: the real services choose their
// routes, and the report names the desktop and each route as the log does.

#include "platform/services/DesktopReport.h"
#include "platform/services/HotkeyTrigger.h"
#include "program/LinuxServices.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

struct Expected {
    const char *desktop;
    const char *name;
    const char *paste;
    const char *clipboard;
    const char *frontmost;
    const char *overlay;
    // Empty where the desktop's hotkey route is not started here (GNOME's shortcut writes the
    // user's dconf, which the hotkey tests set up).
    const char *hotkey;
};

const Expected kExpected[] = {
    {"sway", "sway (Wayland)", "virtuelle Tastatur", "wlr-data-control", "sway-IPC", "wlr-layer-shell", "sway-IPC"},
    {"kwin", "KDE Plasma (Wayland)", "RemoteDesktop-Portal", "wlr-data-control", "KWin-Skript", "wlr-layer-shell",
     "GlobalShortcuts-Portal"},
    {"gnome-shell", "GNOME (Wayland)", "Mutter-Fernsteuerung", "X11 über Xwayland", "Barrierefreiheit (AT-SPI)",
     "X11-Fenster über Xwayland", ""},
};

const TriggerHotkey kAltGr{{}, QStringLiteral("ISO_Level3_Shift"), 100, QStringLiteral("Diktat")};

} // namespace

TEST(DesktopReportWayland, NamesTheDesktopAndTheRouteOfEachNeed)
{
    const QString desktop = qEnvironmentVariable("QUILLMAR_WAYLAND_DESKTOP");
    if (desktop.isEmpty())
        GTEST_SKIP() << "not running inside scripts/with-wayland-desktop";
    const Expected *expected = nullptr;
    for (const Expected &e : kExpected) {
        if (desktop == QLatin1String(e.desktop))
            expected = &e;
    }
    ASSERT_NE(expected, nullptr) << desktop.toStdString();

    LinuxServices services;
    ASSERT_TRUE(TestSupport::waitUntil([&] { return services.isDesktopSettled(); }, std::chrono::seconds(30)))
        << "the awaited routes are chosen";
    DesktopReport report = services.desktopReport();
    EXPECT_EQ(report.desktop, QString::fromUtf8(expected->name));
    EXPECT_EQ(report.need(DesktopReport::paste).route, QString::fromUtf8(expected->paste));
    EXPECT_EQ(report.need(DesktopReport::clipboard).route, QString::fromUtf8(expected->clipboard));
    // Before the hotkey's first start no route binds it yet.
    EXPECT_FALSE(report.need(DesktopReport::hotkey).isServed());
    EXPECT_EQ(report.need(DesktopReport::hotkey).missing, QStringLiteral("noch nicht eingerichtet"));
    EXPECT_EQ(report.need(DesktopReport::frontmost).route, QString::fromUtf8(expected->frontmost));
    // Only GNOME's accessibility fallback serves in part, and says so.
    EXPECT_EQ(report.need(DesktopReport::frontmost).missing.isEmpty(), desktop != QLatin1String("gnome-shell"));
    EXPECT_EQ(report.need(DesktopReport::overlay).route, QString::fromUtf8(expected->overlay));
    EXPECT_EQ(report.need(DesktopReport::fieldReading).route, QStringLiteral("AT-SPI"));
    // No test desktop runs a tray: a second start is the way in, and the row says so.
    EXPECT_FALSE(report.need(DesktopReport::tray).isServed());
    EXPECT_EQ(report.need(DesktopReport::tray).missing,
              QStringLiteral("Keiner gefunden – Quillmar noch einmal starten (etwa aus dem Anwendungsmenü) öffnet die "
                             "Einstellungen"));

    if (*expected->hotkey == '\0')
        return;
    HotkeyTrigger *trigger = services.dictationServices().hotkeyTrigger;
    ASSERT_NE(trigger, nullptr);
    ASSERT_FALSE(QCoro::waitFor(trigger->start(kAltGr)));
    report = services.desktopReport();
    EXPECT_EQ(report.need(DesktopReport::hotkey).route, QString::fromUtf8(expected->hotkey));
    EXPECT_EQ(report.need(DesktopReport::hotkey).missing, QString());
    trigger->stop();
}
