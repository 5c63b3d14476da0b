// The desktop's routes as one composition, made without a desktop (offscreen, no session bus, no
// compositor): each need's table chooses, and the choice, its log line and the report's row come
// from the same loop.

#include "platform/linux/atspi/AccessibilityAtspi.h"
#include "platform/linux/routes/DesktopRoutes.h"
#include "platform/linux/workspace/WorkspaceLinux.h"
#include "platform/services/KeyPoster.h"
#include "platform/services/Pasteboard.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

struct Made {
    QStringList desktopLines;
    std::unique_ptr<DesktopRoutes> routes;
    AccessibilityAtspi accessibility;
    std::unique_ptr<WorkspaceLinux> workspace;

    explicit Made(DesktopRoutes::Session session)
    {
        routes = std::make_unique<DesktopRoutes>(std::move(session), [] { return false; },
                                                 DesktopRoutes::Notes{[this](const QString &line) { desktopLines << line; }, {}});
        workspace = routes->makeWorkspace(accessibility);
    }
    ~Made()
    {
        workspace.reset();
        routes.reset();
    }
};

const TriggerHotkey altGr{{}, QStringLiteral("ISO_Level3_Shift"), 100, QStringLiteral("Diktat"), {}};

} // namespace

TEST(DesktopRoutes, OnX11EveryNeedTakesItsX11RouteAndOneLineSaysSo)
{
    Made made(DesktopRoutes::Session{false, QStringLiteral("XFCE"), SwaySession()});
    ASSERT_TRUE(made.routes->isSettled());
    // The tray is the one need X11 does not settle: any kind of tray may serve, or none.
    EXPECT_EQ(made.desktopLines,
              (QStringList{QStringLiteral("X11-Sitzung: Hotkey, Einfügen und Zwischenablage über X11"),
                           QStringLiteral("Infobereich: keiner – Kein Infobereich gefunden (StatusNotifier-Host: Keine "
                                          "Verbindung zum Sitzungsbus; XEmbed-Infobereich: Qt läuft nicht über X11 "
                                          "(offscreen))")}));
    EXPECT_EQ(made.routes->hotkeyTrigger(), nullptr) << "the key tap holds the hotkey";
    EXPECT_EQ(made.routes->panelSurfaces(), nullptr) << "the panels are windows";
    const DesktopReport report = made.routes->report(made.accessibility);
    EXPECT_EQ(report.desktop, QStringLiteral("XFCE (X11)"));
    const struct {
        QString need, route;
    } rows[] = {
        {DesktopReport::hotkey, QStringLiteral("XInput2 (X11)")},
        {DesktopReport::paste, QStringLiteral("XTest (X11)")},
        {DesktopReport::clipboard, QStringLiteral("X11")},
        {DesktopReport::frontmost, QStringLiteral("_NET_ACTIVE_WINDOW (X11)")},
        {DesktopReport::overlay, QStringLiteral("X11-Fenster")},
    };
    for (const auto &row : rows)
        EXPECT_EQ(report.need(row.need).route, row.route) << row.need.toStdString();
    EXPECT_FALSE(report.need(DesktopReport::tray).isServed());
    EXPECT_EQ(report.need(DesktopReport::tray).missing,
              QStringLiteral("Keiner gefunden – Quillmar noch einmal starten (etwa aus dem Anwendungsmenü) öffnet die "
                             "Einstellungen"));
    EXPECT_FALSE(report.need(DesktopReport::fieldReading).isServed()) << "no accessibility bus here";
    EXPECT_FALSE(report.need(DesktopReport::fieldReading).missing.isEmpty());
}

// A Wayland session whose compositor and bus services are all missing: every need tries its
// routes in order, names why each did not serve, and stands in where it must (the paste keys
// refuse with the reason, so the text goes to the clipboard and the rescue).
TEST(DesktopRoutes, WhereNoRouteServesEachNeedSaysWhyInTheLogAndTheReport)
{
    Made made(DesktopRoutes::Session{true, QStringLiteral("KDE"), SwaySession()});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return made.routes->isSettled(); }));
    const QStringList lines = made.desktopLines;
    ASSERT_EQ(lines.size(), 6) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Wayland-Verbindung: "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Zwischenablage: keine – Zwischenablage über X11 nicht nutzbar (X11 über "
                                                   "Xwayland: Qt läuft nicht über Xwayland (QT_QPA_PLATFORM=offscreen")))
        << lines[1].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("Einblendung: X11-Fenster über Xwayland"));
    EXPECT_EQ(lines[3], QStringLiteral("Infobereich: keiner – Kein Infobereich gefunden (StatusNotifier-Host: Keine "
                                       "Verbindung zum Sitzungsbus; XEmbed-Infobereich: Qt läuft nicht über X11 (offscreen))"));
    const QString noKeys = QStringLiteral("Dieser Desktop nimmt keine Tasten zum Einfügen an (Mutter: Keine Verbindung zum "
                                          "Sitzungsbus für die Fernsteuerung von GNOME.; RemoteDesktop-Portal: Keine "
                                          "Verbindung zum Sitzungsbus für das RemoteDesktop-Portal.)");
    EXPECT_EQ(lines[4], QStringLiteral("Einfügen: keines – ") + noKeys);
    EXPECT_EQ(lines[5], QStringLiteral("Vordergrund-Programm: Barrierefreiheit (AT-SPI; sway-IPC: kein sway; KWin-Skript: "
                                       "Keine Verbindung zum Sitzungsbus)"));

    EXPECT_EQ(QCoro::waitFor(made.routes->keyPoster().postPaste(KeyPoster::PasteKeys::controlV)), Problem::because(noKeys));
    EXPECT_FALSE(made.routes->keyPoster().isAvailable());
    EXPECT_FALSE(made.routes->pasteboard().isAvailable());

    DesktopReport report = made.routes->report(made.accessibility);
    EXPECT_EQ(report.desktop, QStringLiteral("KDE Plasma (Wayland)"));
    EXPECT_EQ(report.need(DesktopReport::paste).missing,
              QStringLiteral("Der Desktop nimmt keine Tasten an; der Text liegt in der Zwischenablage zum Einfügen mit Strg+V"));
    EXPECT_FALSE(report.need(DesktopReport::clipboard).isServed());
    EXPECT_EQ(report.need(DesktopReport::frontmost).route, QStringLiteral("Barrierefreiheit (AT-SPI)"));
    EXPECT_FALSE(report.need(DesktopReport::frontmost).missing.isEmpty()) << "it serves in part and says so";
    EXPECT_EQ(report.need(DesktopReport::hotkey).missing, QStringLiteral("noch nicht eingerichtet"));

    // KDE without the GlobalShortcuts portal: GNOME's shortcut is not offered, and nothing binds.
    HotkeyTriggersLinux *hotkey = made.routes->hotkeyTrigger();
    ASSERT_NE(hotkey, nullptr);
    const Problem unbound = QCoro::waitFor(hotkey->start(altGr));
    ASSERT_TRUE(unbound);
    EXPECT_EQ(made.desktopLines.last(),
              QStringLiteral("Hotkey: keiner – Dieser Desktop bindet den Hotkey nicht (sway-IPC: kein sway; "
                             "GlobalShortcuts-Portal: Keine Verbindung zum Sitzungsbus; Tastatur-Geräte: nicht erlaubt; "
                             "GNOME-Tastenkürzel: kein GNOME (XDG_CURRENT_DESKTOP=KDE))"));
    report = made.routes->report(made.accessibility);
    EXPECT_FALSE(report.need(DesktopReport::hotkey).isServed());
    EXPECT_EQ(report.need(DesktopReport::hotkey).missing,
              QStringLiteral("Dieser Desktop bindet den Hotkey nicht; das Diktat über das Symbol im Infobereich starten "
                             "und beenden"));
}
