#include "platform/linux/routes/DesktopRoutes.h"

#include "platform/core/Lifetime.h"
#include "platform/linux/atspi/AccessibilityAtspi.h"
#include "platform/linux/atspi/ActiveWindowsAtspi.h"
#include "platform/linux/evdev/HotkeyTriggerEvdev.h"
#include "platform/linux/freedesktop/StatusNotifierWatch.h"
#include "platform/linux/gnome/HotkeyTriggerGnome.h"
#include "platform/linux/gnome/KeyPosterMutter.h"
#include "platform/linux/kwin/ActiveWindowsKWin.h"
#include "platform/linux/portal/HotkeyTriggerPortal.h"
#include "platform/linux/portal/KeyPosterRemoteDesktopPortal.h"
#include "platform/linux/sway/ActiveWindowsSway.h"
#include "platform/linux/sway/HotkeyTriggerSway.h"
#include "platform/linux/wayland/KeyPosterVirtualKeyboard.h"
#include "platform/linux/wayland/PanelSurfacesLayerShell.h"
#include "platform/linux/wayland/PasteboardDataControl.h"
#include "platform/linux/wayland/WaylandDisplay.h"
#include "platform/linux/workspace/WorkspaceLinux.h"
#include "platform/linux/x11/ActiveWindowX11.h"
#include "platform/linux/x11/KeyPosterX11.h"
#include "platform/linux/x11/PasteboardX11.h"
#include "platform/linux/x11/SystemTrayX11.h"
#include "platform/services/KeyPoster.h"
#include "platform/services/PanelSurfaces.h"
#include "platform/services/Pasteboard.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>

namespace {

// Where no tray serves, a second start is the way in (SecondStartDBus).
const QString kNoTray = QStringLiteral("Keiner gefunden – Quillmar noch einmal starten (etwa aus dem Anwendungsmenü) "
                                       "öffnet die Einstellungen");
const QString kTrayCameLater = QStringLiteral("Kam erst nach Quillmar: das Symbol erscheint dort ab dem nächsten "
                                              "Programmstart; bis dahin öffnet ein zweiter Start die Einstellungen");

// One need's table: its routes in order, and what stands when none serves — the log's word
// ("keines"), the reason, what the report tells the user (without one: the routes' reasons), and
// the service given instead.
template <typename Service>
struct NeedTable {
    QString need;
    std::vector<DesktopRoute<Service>> routes;
    QString noneWord;
    QString noneWhy;
    QString noneMissing;
    std::function<std::unique_ptr<Service>(const QString &reason)> standIn;
};

// A need's table and what it chose: the service, the report's row, the log line (written whenever
// the choice changes).
template <typename Service>
class NeedRoutes {
public:
    NeedRoutes(NeedTable<Service> table, NoteSink notes) : m_table(std::move(table)), m_notes(std::move(notes))
    {
        m_reported.name = m_table.need;
        m_reported.missing = QStringLiteral("wird noch geprüft");
    }

    // Runs the table; a table whose routes all answer at once is chosen when this returns.
    QCoro::Task<> choose()
    {
        const LifetimeToken alive = m_lifetime.token();
        // Built outside the co_await: GCC 12 destroys temporaries of a co_await expression twice.
        const std::function<bool()> current = [alive] { return bool(alive); };
        QCoro::Task<RouteChoice<Service>> choosing = chooseRoute(m_table.routes, current);
        RouteChoice<Service> choice = co_await choosing;
        if (choice.abandoned || !alive)
            co_return;
        QString line;
        if (choice.isServed()) {
            const DesktopRoute<Service> &route = m_table.routes[std::size_t(choice.route)];
            line = DesktopRoutesText::chosen(m_table.need, route.name, route.namesRefusals ? choice.refusals : QStringList());
            m_reported = {m_table.need, route.name, route.limit};
            m_service = std::move(choice.service);
        } else {
            const QString reason = DesktopRoutesText::reason(m_table.noneWhy, choice.refusals);
            line = DesktopRoutesText::none(m_table.need, m_table.noneWord, m_table.noneWhy, choice.refusals);
            m_reported = {m_table.need, {},
                          !m_table.noneMissing.isEmpty() ? m_table.noneMissing
                          : m_table.noneWhy.isEmpty()    ? choice.reasons.join(QStringLiteral("; "))
                                                         : reason};
            m_service = m_table.standIn ? m_table.standIn(reason) : nullptr;
        }
        m_chosen = true;
        if (m_notes && line != m_lastLine)
            m_notes(line);
        m_lastLine = line;
        emitChosen();
    }

    bool isChosen() const { return m_chosen; }
    Service *service() const { return m_service.get(); }
    std::unique_ptr<Service> take() { return std::move(m_service); }
    const DesktopReport::Need &reported() const { return m_reported; }
    // Called once the choice is made (at once when it is made already).
    void whenChosen(std::function<void(Service *)> then)
    {
        m_then = std::move(then);
        if (m_chosen)
            emitChosen();
    }

private:
    void emitChosen()
    {
        if (m_then)
            std::exchange(m_then, {})(m_service.get());
    }

    NeedTable<Service> m_table;
    NoteSink m_notes;
    std::unique_ptr<Service> m_service;
    DesktopReport::Need m_reported;
    bool m_chosen = false;
    QString m_lastLine;
    std::function<void(Service *)> m_then;
    Lifetime m_lifetime;
};

// A route whose backend opens at once (the compositor's globals, an X11 display).
template <typename Service, typename Made>
std::function<QCoro::Task<Opened<Service>>()> openingAtOnce(std::function<std::unique_ptr<Made>()> make,
                                                             Problem (Made::*open)())
{
    return DesktopRoute<Service>::template opening<Made>(std::move(make), [open](Made &made) -> QCoro::Task<Problem> {
        return [](Problem problem) -> QCoro::Task<Problem> { co_return problem; }((made.*open)());
    });
}

// A route whose backend's opening is awaited.
template <typename Service, typename Made>
std::function<QCoro::Task<Opened<Service>>()> openingAwaited(std::function<std::unique_ptr<Made>()> make,
                                                              QCoro::Task<Problem> (Made::*open)())
{
    return DesktopRoute<Service>::template opening<Made>(std::move(make),
                                                         [open](Made &made) { return (made.*open)(); });
}

// A route that serves with what is there already.
template <typename Service>
std::function<QCoro::Task<Opened<Service>>()> servingAsIs(std::function<std::unique_ptr<Service>()> make)
{
    return [make = std::move(make)]() {
        return [](std::unique_ptr<Service> made) -> QCoro::Task<Opened<Service>> {
            co_return Opened<Service>{std::move(made), Problem::none()};
        }(make ? make() : nullptr);
    };
}

// A desktop with no route for the paste keys: the text stays on the clipboard and goes to the
// rescue, as after a paste that did not arrive.
class NoKeyPoster final : public KeyPoster {
public:
    explicit NoKeyPoster(QString reason) : m_reason(std::move(reason)) {}
    bool isAvailable() const override { return false; }
    Problem postPaste(PasteKeys) override { return Problem::because(m_reason); }
    bool keyboardHeldElsewhere() override { return false; }

private:
    QString m_reason;
};

// The paste keys for the text inserter, which is made before their route is chosen: the chosen
// poster once there is one.
class ChosenKeyPoster final : public KeyPoster {
public:
    void choose(KeyPoster *chosen) { m_chosen = chosen; }
    bool isAvailable() const override { return m_chosen && m_chosen->isAvailable(); }
    Problem postPaste(PasteKeys keys) override
    {
        if (!m_chosen)
            return Problem::because(QStringLiteral("Der Weg für die Tasten zum Einfügen wird noch gesucht"));
        return m_chosen->postPaste(keys);
    }
    bool keyboardHeldElsewhere() override { return m_chosen && m_chosen->keyboardHeldElsewhere(); }
    bool detectsKeyboardHeldElsewhere() const override { return m_chosen && m_chosen->detectsKeyboardHeldElsewhere(); }

private:
    KeyPoster *m_chosen = nullptr;
};

// The frontmost program's source for the workspace, which is made before its route is chosen:
// the chosen source once there is one. It is held by both, so that either may end first.
struct FrontmostSlot {
    std::unique_ptr<ActiveWindows> chosen;
};

class ChosenActiveWindows final : public ActiveWindows {
public:
    explicit ChosenActiveWindows(std::shared_ptr<FrontmostSlot> slot) : m_slot(std::move(slot)) {}

    bool isAvailable() const override { return source() && source()->isAvailable(); }
    std::optional<WindowId> active() const override { return source() ? source()->active() : std::nullopt; }
    std::optional<WindowId> lastOther() const override { return source() ? source()->lastOther() : std::nullopt; }
    std::optional<WindowFacts> facts(WindowId window) const override
    {
        return source() ? source()->facts(window) : std::nullopt;
    }
    bool requestActivation(WindowId window) const override { return source() && source()->requestActivation(window); }
    void drainEvents() const override
    {
        if (source())
            source()->drainEvents();
    }
    void keepOnEveryDesktop(quintptr nativeWindow) const override
    {
        if (source())
            source()->keepOnEveryDesktop(nativeWindow);
    }
    bool hasCompositor() const override { return source() && source()->hasCompositor(); }

private:
    const ActiveWindows *source() const { return m_slot->chosen.get(); }
    std::shared_ptr<FrontmostSlot> m_slot;
};

} // namespace

DesktopRoutes::Session DesktopRoutes::Session::fromEnvironment()
{
    return {!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"), qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
            SwaySession::fromEnvironment()};
}

bool DesktopRoutes::Session::names(QLatin1String desktop) const
{
    const QStringList entries = currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return std::any_of(entries.begin(), entries.end(),
                       [desktop](const QString &entry) { return entry.compare(desktop, Qt::CaseInsensitive) == 0; });
}

DesktopRoutes::HotkeyMakers DesktopRoutes::HotkeyMakers::real(const Session &session)
{
    return {
        [sway = session.sway] { return std::make_unique<HotkeyTriggerSway>(sway); },
        [] { return std::make_unique<HotkeyTriggerPortal>(QDBusConnection::sessionBus()); },
        {},
        [] {
            return std::make_unique<HotkeyTriggerGnome>(QDBusConnection::sessionBus(),
                                                        QCoreApplication::applicationFilePath());
        },
    };
}

std::vector<HotkeyTriggersLinux::Route> DesktopRoutes::hotkeyRoutes(const Session &session,
                                                                    std::function<bool()> readsInputDevices,
                                                                    HotkeyMakers makers)
{
    using Route = HotkeyTriggersLinux::Route;
    const SwaySession sway = session.sway;
    const bool gnome = session.names(QLatin1String("GNOME"));
    const QString desktop = session.currentDesktop.isEmpty() ? QStringLiteral("unbekannt") : session.currentDesktop;
    return {
        Route::binding(QStringLiteral("sway-IPC"),
                       [sway] { return sway.isRunning() ? Problem::none() : Problem::because(QStringLiteral("kein sway")); },
                       std::move(makers.sway)),
        Route::binding(QStringLiteral("GlobalShortcuts-Portal"), {}, std::move(makers.portal)),
        // Holding through the keyboard devices is the user's explicit choice, for a desktop
        // whose own route only toggles.
        Route::binding(QStringLiteral("Tastatur-Geräte"),
                       [readsInputDevices] {
                           return readsInputDevices && readsInputDevices()
                                      ? Problem::none()
                                      : Problem::because(QStringLiteral("nicht erlaubt"));
                       },
                       std::move(makers.inputDevices), HotkeyTrigger::Reports::pressAndRelease, true),
        // GNOME's media keys run the custom shortcuts, and only where GNOME's shell grabs the keys
        // for them: elsewhere the setting would be written and nothing would ever run it. The
        // trigger asks the bus for the shell itself.
        Route::binding(QStringLiteral("GNOME-Tastenkürzel"),
                       [gnome, desktop] {
                           return gnome ? Problem::none()
                                        : Problem::because(QStringLiteral("kein GNOME (XDG_CURRENT_DESKTOP=%1)").arg(desktop));
                       },
                       std::move(makers.gnome), HotkeyTrigger::Reports::pressOnly),
    };
}

struct DesktopRoutes::Parts {
    Parts(Session givenSession, std::function<bool()> readsInputDevices, Notes notes);

    NeedTable<Pasteboard> clipboardTable() const;
    NeedTable<KeyPoster> pasteTable() const;
    NeedTable<PanelSurfaces> panelsTable() const;
    NeedTable<ActiveWindows> frontmostTable(const AccessibilityAtspi &accessibility) const;
    NeedTable<const SystemTrayX11> trayTable() const;
    static NeedTable<const AccessibilityAtspi> fieldReadingTable(const AccessibilityAtspi &accessibility);

    Session session;
    Notes notes;
    // The Wayland connection is made first, so it ends last: what was bound through it must end
    // before it.
    std::unique_ptr<WaylandDisplay> wayland;
    bool connected = false;
    std::unique_ptr<NeedRoutes<Pasteboard>> clipboard;
    std::unique_ptr<NeedRoutes<KeyPoster>> paste;
    ChosenKeyPoster keyPoster;
    std::unique_ptr<NeedRoutes<PanelSurfaces>> panels;
    std::shared_ptr<FrontmostSlot> frontmostSlot = std::make_shared<FrontmostSlot>();
    std::unique_ptr<NeedRoutes<ActiveWindows>> frontmost;
    std::unique_ptr<HotkeyTriggersLinux> hotkey;
    std::unique_ptr<StatusNotifierWatch> statusNotifier;
    SystemTrayX11 xembed;
    // Qt takes one kind of tray for the whole run, as it makes its first tray icon: StatusNotifier
    // where the watcher says a host is registered then, else XEmbed (Qt 6.4). The routes are made
    // while the program starts, before the tray icon, and ask what Qt asks.
    bool trayIsStatusNotifier = false;
    std::unique_ptr<NeedRoutes<const SystemTrayX11>> tray;
};

DesktopRoutes::Parts::Parts(Session givenSession, std::function<bool()> readsInputDevices, Notes givenNotes)
    : session(std::move(givenSession)), notes(std::move(givenNotes))
{
    // On X11 one line says it all.
    NoteSink perNeed = notes.desktop;
    if (!session.wayland) {
        if (notes.desktop)
            notes.desktop(QStringLiteral("X11-Sitzung: Hotkey, Einfügen und Zwischenablage über X11"));
        perNeed = {};
    } else {
        wayland = std::make_unique<WaylandDisplay>();
        const Problem connection = wayland->open();
        connected = !connection;
        if (connection && notes.desktop)
            notes.desktop(QStringLiteral("Wayland-Verbindung: ") + connection.reason());
    }
    clipboard = std::make_unique<NeedRoutes<Pasteboard>>(clipboardTable(), perNeed);
    paste = std::make_unique<NeedRoutes<KeyPoster>>(pasteTable(), perNeed);
    panels = std::make_unique<NeedRoutes<PanelSurfaces>>(panelsTable(), perNeed);
    // These answer at once (every route of theirs opens without waiting), so the inserter and the
    // coordinator have them from the start; the paste keys are awaited.
    clipboard->choose();
    panels->choose();
    Q_ASSERT(clipboard->isChosen() && panels->isChosen());
    // On X11 too: any kind of tray may serve there, or none.
    statusNotifier = std::make_unique<StatusNotifierWatch>(QDBusConnection::sessionBus());
    trayIsStatusNotifier = statusNotifier->hadHostAtStart();
    tray = std::make_unique<NeedRoutes<const SystemTrayX11>>(trayTable(), notes.desktop);
    tray->choose();
    QObject::connect(statusNotifier.get(), &StatusNotifierWatch::changed, statusNotifier.get(), [this] { tray->choose(); });
    paste->whenChosen([this](KeyPoster *chosen) { keyPoster.choose(chosen); });
    paste->choose();
    if (session.wayland) {
        HotkeyMakers makers = HotkeyMakers::real(session);
        makers.inputDevices = [hotkeyNotes = notes.hotkey] { return std::make_unique<HotkeyTriggerEvdev>(hotkeyNotes); };
        hotkey = std::make_unique<HotkeyTriggersLinux>(hotkeyRoutes(session, std::move(readsInputDevices), std::move(makers)),
                                                       notes.desktop);
    }
}

NeedTable<Pasteboard> DesktopRoutes::Parts::clipboardTable() const
{
    using Route = DesktopRoute<Pasteboard>;
    NeedTable<Pasteboard> table{DesktopReport::clipboard, {}, QStringLiteral("keine"),
                                QStringLiteral("Zwischenablage über X11 nicht nutzbar"),
                                QStringLiteral("Weder wlr-data-control noch X11 über Xwayland; das Programm mit "
                                               "QT_QPA_PLATFORM=xcb starten"),
                                [](const QString &) { return std::make_unique<PasteboardX11>(); }};
    if (!session.wayland) {
        table.routes.push_back(Route{QStringLiteral("X11"), servingAsIs<Pasteboard>([] { return std::make_unique<PasteboardX11>(); })});
        return table;
    }
    if (connected) {
        WaylandDisplay *display = wayland.get();
        table.routes.push_back(Route{QStringLiteral("wlr-data-control"),
                                     openingAtOnce<Pasteboard, PasteboardDataControl>(
                                         [display] { return std::make_unique<PasteboardDataControl>(*display); },
                                         &PasteboardDataControl::open)});
    }
    table.routes.push_back(Route{QStringLiteral("X11 über Xwayland"), [] {
        return [](std::unique_ptr<PasteboardX11> x11) -> QCoro::Task<Opened<Pasteboard>> {
            if (x11->isAvailable())
                co_return Opened<Pasteboard>{std::move(x11), Problem::none()};
            co_return Opened<Pasteboard>{nullptr, Problem::because(QStringLiteral("Qt läuft nicht über Xwayland (QT_QPA_PLATFORM=%1)")
                                                                      .arg(qEnvironmentVariable("QT_QPA_PLATFORM")))};
        }(std::make_unique<PasteboardX11>());
    }});
    return table;
}

NeedTable<KeyPoster> DesktopRoutes::Parts::pasteTable() const
{
    using Route = DesktopRoute<KeyPoster>;
    NeedTable<KeyPoster> table{DesktopReport::paste, {}, QStringLiteral("keines"),
                               QStringLiteral("Dieser Desktop nimmt keine Tasten zum Einfügen an"),
                               QStringLiteral("Der Desktop nimmt keine Tasten an; der Text liegt in der Zwischenablage "
                                              "zum Einfügen mit Strg+V"),
                               [](const QString &reason) { return std::make_unique<NoKeyPoster>(reason); }};
    if (!session.wayland) {
        table.routes.push_back(Route{QStringLiteral("XTest (X11)"), servingAsIs<KeyPoster>([] { return std::make_unique<KeyPosterX11>(); })});
        return table;
    }
    if (connected) {
        WaylandDisplay *display = wayland.get();
        table.routes.push_back(Route{QStringLiteral("virtuelle Tastatur"),
                                     openingAtOnce<KeyPoster, KeyPosterVirtualKeyboard>(
                                         [display] { return std::make_unique<KeyPosterVirtualKeyboard>(*display); },
                                         &KeyPosterVirtualKeyboard::open)});
    }
    const NoteSink note = notes.desktop;
    // Mutter's own interface before the portal: on GNOME the portal would ask the user in a
    // dialog at every start, and elsewhere Mutter's name is simply not on the bus.
    Route mutter{QStringLiteral("Mutter-Fernsteuerung"),
                 openingAwaited<KeyPoster, KeyPosterMutter>(
                     [note] { return std::make_unique<KeyPosterMutter>(QDBusConnection::sessionBus(), note); },
                     &KeyPosterMutter::open)};
    mutter.refusalLabel = QStringLiteral("Mutter");
    mutter.namesRefusals = false;
    table.routes.push_back(std::move(mutter));
    Route portal{QStringLiteral("RemoteDesktop-Portal"),
                 openingAwaited<KeyPoster, KeyPosterRemoteDesktopPortal>(
                     [note] { return std::make_unique<KeyPosterRemoteDesktopPortal>(QDBusConnection::sessionBus(), note); },
                     &KeyPosterRemoteDesktopPortal::open)};
    portal.namesRefusals = false;
    table.routes.push_back(std::move(portal));
    return table;
}

NeedTable<PanelSurfaces> DesktopRoutes::Parts::panelsTable() const
{
    using Route = DesktopRoute<PanelSurfaces>;
    NeedTable<PanelSurfaces> table{DesktopReport::overlay, {}, {}, {}, {}, {}};
    if (!session.wayland) {
        table.routes.push_back(Route{QStringLiteral("X11-Fenster"), servingAsIs<PanelSurfaces>({})});
        return table;
    }
    // Layer-shell surfaces where the compositor has them (sway, KWin); else windows through
    // Xwayland, which GNOME leaves unmanaged at the bottom centre.
    if (connected) {
        WaylandDisplay *display = wayland.get();
        Route layerShell{QStringLiteral("wlr-layer-shell"),
                         openingAtOnce<PanelSurfaces, PanelSurfacesLayerShell>(
                             [display] { return std::make_unique<PanelSurfacesLayerShell>(*display); },
                             &PanelSurfacesLayerShell::open)};
        layerShell.refusalLabel = QStringLiteral("kein layer-shell");
        table.routes.push_back(std::move(layerShell));
    }
    table.routes.push_back(Route{QStringLiteral("X11-Fenster über Xwayland"), servingAsIs<PanelSurfaces>({})});
    return table;
}

NeedTable<ActiveWindows> DesktopRoutes::Parts::frontmostTable(const AccessibilityAtspi &accessibility) const
{
    using Route = DesktopRoute<ActiveWindows>;
    NeedTable<ActiveWindows> table{DesktopReport::frontmost, {}, {}, {}, {}, {}};
    if (!session.wayland) {
        table.routes.push_back(Route{QStringLiteral("_NET_ACTIVE_WINDOW (X11)"),
                                     servingAsIs<ActiveWindows>([] { return std::make_unique<ActiveWindowX11>(); })});
        return table;
    }
    const SwaySession sway = session.sway;
    Route swayIpc{QStringLiteral("sway-IPC"),
                  openingAwaited<ActiveWindows, ActiveWindowsSway>([sway] { return std::make_unique<ActiveWindowsSway>(sway); },
                                                                   &ActiveWindowsSway::open),
                  [sway] { return sway.isRunning() ? Problem::none() : Problem::because(QStringLiteral("kein sway")); }};
    table.routes.push_back(std::move(swayIpc));
    Route kwin{QStringLiteral("KWin-Skript"),
               openingAwaited<ActiveWindows, ActiveWindowsKWin>(
                   [] { return std::make_unique<ActiveWindowsKWin>(QDBusConnection::sessionBus()); }, &ActiveWindowsKWin::open)};
    kwin.namesRefusals = false;
    table.routes.push_back(std::move(kwin));
    // GNOME tells no client which window is active; the accessibility bus knows it for some programs only.
    const AccessibilityAtspi *bus = &accessibility;
    Route atspi{QStringLiteral("Barrierefreiheit (AT-SPI)"),
                servingAsIs<ActiveWindows>([bus] { return std::make_unique<ActiveWindowsAtspi>(*bus); })};
    atspi.limit = QStringLiteral("nur für Programme, die ihr aktives Fenster melden; „An Cursorposition einfügen“ holt "
                                 "das Programm nicht nach vorn");
    table.routes.push_back(std::move(atspi));
    return table;
}

// The tray's routes answer at once from what is known now: the StatusNotifier host as followed, an
// XEmbed tray as asked.
NeedTable<const SystemTrayX11> DesktopRoutes::Parts::trayTable() const
{
    using Route = DesktopRoute<const SystemTrayX11>;
    NeedTable<const SystemTrayX11> table{DesktopReport::tray, {}, QStringLiteral("keiner"),
                                         QStringLiteral("Kein Infobereich gefunden"), kNoTray, {}};
    const StatusNotifierWatch *watch = statusNotifier.get();
    const bool statusNotifierRun = trayIsStatusNotifier;
    table.routes.push_back(Route{QStringLiteral("StatusNotifier-Host"), servingAsIs<const SystemTrayX11>({}),
                                 [watch, statusNotifierRun] {
                                     if (!watch->hasBus())
                                         return Problem::because(QStringLiteral("Keine Verbindung zum Sitzungsbus"));
                                     if (!watch->hasHost())
                                         return Problem::because(QStringLiteral("keiner auf dem Sitzungsbus"));
                                     if (!statusNotifierRun)
                                         return Problem::because(QStringLiteral("erst nach dem Programmstart gekommen"));
                                     return Problem::none();
                                 }});
    const SystemTrayX11 *x11 = &xembed;
    Route xembedTray{QStringLiteral("XEmbed-Infobereich"), servingAsIs<const SystemTrayX11>({}), [x11, statusNotifierRun] {
        if (statusNotifierRun)
            return Problem::because(QStringLiteral("Qt nutzt in diesem Lauf den StatusNotifier-Host"));
        const QString platform = QGuiApplication::platformName();
        if (platform != QLatin1String("xcb"))
            return Problem::because(QStringLiteral("Qt läuft nicht über X11 (%1)").arg(platform));
        return x11->hasManager() ? Problem::none() : Problem::because(QStringLiteral("keiner"));
    }};
    // Either kind serves in full; the other's absence is no news.
    xembedTray.namesRefusals = false;
    table.routes.push_back(std::move(xembedTray));
    return table;
}

// Asked again at every report: the user may turn the accessibility bus on meanwhile.
NeedTable<const AccessibilityAtspi> DesktopRoutes::Parts::fieldReadingTable(const AccessibilityAtspi &accessibility)
{
    using Route = DesktopRoute<const AccessibilityAtspi>;
    const AccessibilityAtspi *bus = &accessibility;
    return {DesktopReport::fieldReading,
            {Route{QStringLiteral("AT-SPI"), servingAsIs<const AccessibilityAtspi>({}),
                   [bus] {
                       if (!bus->isAvailable())
                           return Problem::because(QStringLiteral("Kein Barrierefreiheits-Bus (AT-SPI) in dieser Sitzung"));
                       if (!bus->isProcessTrusted())
                           return Problem::because(
                               QStringLiteral("Barrierefreiheit ist aus: unter Berechtigungen → Bedienungshilfen einschalten"));
                       return Problem::none();
                   }}},
            {}, {}, {}, {}};
}

DesktopRoutes::DesktopRoutes(Session session, std::function<bool()> hotkeyReadsInputDevices, Notes notes)
    : m_parts(std::make_unique<Parts>(std::move(session), std::move(hotkeyReadsInputDevices), std::move(notes)))
{
}

DesktopRoutes::~DesktopRoutes() = default;

const DesktopRoutes::Session &DesktopRoutes::session() const
{
    return m_parts->session;
}

Pasteboard &DesktopRoutes::pasteboard()
{
    return *m_parts->clipboard->service();
}

KeyPoster &DesktopRoutes::keyPoster()
{
    return m_parts->keyPoster;
}

PanelSurfaces *DesktopRoutes::panelSurfaces()
{
    return m_parts->panels->service();
}

HotkeyTriggersLinux *DesktopRoutes::hotkeyTrigger()
{
    return m_parts->hotkey.get();
}

std::unique_ptr<WorkspaceLinux> DesktopRoutes::makeWorkspace(const AccessibilityAtspi &accessibility)
{
    Parts &p = *m_parts;
    p.frontmost = std::make_unique<NeedRoutes<ActiveWindows>>(p.frontmostTable(accessibility),
                                                              p.session.wayland ? p.notes.desktop : NoteSink{});
    const std::shared_ptr<FrontmostSlot> slot = p.frontmostSlot;
    NeedRoutes<ActiveWindows> *frontmost = p.frontmost.get();
    frontmost->whenChosen([slot, frontmost](ActiveWindows *) { slot->chosen = frontmost->take(); });
    frontmost->choose();
    auto source = std::make_unique<ChosenActiveWindows>(slot);
    // Our own windows are X11 ones through Xwayland on a Wayland desktop.
    if (p.session.wayland)
        return std::make_unique<WorkspaceLinux>(std::move(source), std::make_unique<ActiveWindowX11>());
    return std::make_unique<WorkspaceLinux>(std::move(source));
}

bool DesktopRoutes::isSettled() const
{
    return m_parts->paste->isChosen() && (!m_parts->frontmost || m_parts->frontmost->isChosen());
}

DesktopReport DesktopRoutes::report(const AccessibilityAtspi &accessibility) const
{
    const Parts &p = *m_parts;
    DesktopReport::Need hotkey{DesktopReport::hotkey, {}, {}};
    if (!p.hotkey) {
        hotkey.route = QStringLiteral("XInput2 (X11)");
    } else if (!p.hotkey->routeName().isEmpty()) {
        hotkey.route = p.hotkey->routeName();
        if (p.hotkey->reports() == HotkeyTrigger::Reports::pressOnly)
            hotkey.missing = QStringLiteral("nur Umschalten; Halten über die Tastatur-Geräte (Einstellungen → Allgemein)");
    } else if (!p.hotkey->hasStarted()) {
        hotkey.missing = QStringLiteral("noch nicht eingerichtet");
    } else {
        hotkey.missing = QStringLiteral("Dieser Desktop bindet den Hotkey nicht; das Diktat über das Symbol im "
                                        "Infobereich starten und beenden");
    }
    DesktopReport::Need frontmost{DesktopReport::frontmost, {}, QStringLiteral("wird noch geprüft")};
    if (p.frontmost)
        frontmost = p.frontmost->reported();
    NeedRoutes<const AccessibilityAtspi> fieldReading(Parts::fieldReadingTable(accessibility), {});
    fieldReading.choose();
    return {DesktopReport::desktopName(p.session.currentDesktop, p.session.sway.isRunning(), p.session.wayland),
            {hotkey, p.paste->reported(), p.clipboard->reported(), frontmost, p.panels->reported(), tray(),
             fieldReading.reported()}};
}

DesktopReport::Need DesktopRoutes::tray() const
{
    const Parts &p = *m_parts;
    // An XEmbed tray says nothing when it comes or goes: it is asked now.
    p.tray->choose();
    DesktopReport::Need need = p.tray->reported();
    if (!need.isServed() && p.statusNotifier->hasHost() && !p.trayIsStatusNotifier)
        need.missing = kTrayCameLater;
    return need;
}
