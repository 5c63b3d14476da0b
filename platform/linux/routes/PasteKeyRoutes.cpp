#include "platform/linux/routes/DesktopRoutesParts.h"

#include "platform/linux/gnome/KeyPosterMutter.h"
#include "platform/linux/portal/KeyPosterRemoteDesktopPortal.h"
#include "platform/linux/wayland/KeyPosterVirtualKeyboard.h"
#include "platform/linux/wayland/WaylandDisplay.h"
#include "platform/linux/x11/KeyPosterX11.h"
#include "platform/services/KeyPoster.h"

#include <QDBusConnection>

namespace {

// A desktop with no route for the paste keys: the text stays on the clipboard and goes to the
// rescue, as after a paste that did not arrive.
class NoKeyPoster final : public KeyPoster {
public:
    explicit NoKeyPoster(QString reason) : m_reason(std::move(reason)) {}
    bool isAvailable() const override { return false; }
    QCoro::Task<Problem> postPaste(PasteKeys) override { co_return Problem::because(m_reason); }
    bool keyboardHeldElsewhere() override { return false; }
    const QString &reason() const { return m_reason; }

private:
    QString m_reason;
};

} // namespace

Problem DesktopRoutes::pasteKeysRefusal() const
{
    if (const auto *none = dynamic_cast<const NoKeyPoster *>(m_parts->keyPoster.chosen()))
        return Problem::because(none->reason());
    return Problem::none();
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
