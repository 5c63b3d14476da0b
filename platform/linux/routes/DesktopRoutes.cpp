#include "platform/linux/routes/DesktopRoutes.h"

#include "platform/linux/atspi/AccessibilityAtspi.h"
#include "platform/linux/evdev/HotkeyTriggerEvdev.h"
#include "platform/linux/freedesktop/StatusNotifierWatch.h"
#include "platform/linux/routes/DesktopRoutesParts.h"
#include "platform/linux/wayland/WaylandDisplay.h"
#include "platform/linux/workspace/WorkspaceLinux.h"
#include "platform/linux/x11/ActiveWindowX11.h"
#include "platform/services/PanelSurfaces.h"
#include "platform/services/Pasteboard.h"

#include <QDBusConnection>

namespace {

// The workspace's frontmost source: whatever the slot holds once the route is chosen.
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
    } else {
        x11Hotkey = std::make_unique<NeedRoutes<HotkeyTrigger>>(x11HotkeyTable(), perNeed);
        x11Hotkey->choose();
    }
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

QString DesktopRoutes::hotkeyToggleLimit(bool inputDevicesOffered)
{
    return inputDevicesOffered ? QStringLiteral("nur Umschalten; Halten über die Tastatur-Geräte (Einstellungen → Allgemein)")
                               : QStringLiteral("nur Umschalten");
}

DesktopReport DesktopRoutes::report(const AccessibilityAtspi &accessibility) const
{
    const Parts &p = *m_parts;
    DesktopReport::Need hotkey{DesktopReport::hotkey, {}, {}};
    if (!p.hotkey) {
        hotkey = p.x11Hotkey->reported();
    } else if (!p.hotkey->routeName().isEmpty()) {
        hotkey.route = p.hotkey->routeName();
        // The keyboard devices are offered in the settings only where this account may read them.
        if (p.hotkey->reports() == HotkeyTrigger::Reports::pressOnly)
            hotkey.missing = hotkeyToggleLimit(HotkeyTriggerEvdev::keyboardsReadable());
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
