#include "platform/linux/gnome/HotkeyTriggerGnome.h"

#include "platform/linux/atspi/GObjectPtr.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusPendingCall>

// GIO names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace {

constexpr std::chrono::milliseconds kDefaultRepeatDelay{500};
// The bus answers whether a name has an owner at once; this bounds a stuck one.
constexpr std::chrono::milliseconds kBusAnswerTimeout{3000};
const char *const kKeyboardSchema = "org.gnome.desktop.peripherals.keyboard";

} // namespace

HotkeyTriggerGnome::HotkeyTriggerGnome(QDBusConnection bus, QString programPath, QObject *parent)
    : HotkeyTrigger(parent), m_bus(bus), m_programPath(std::move(programPath)), m_toggle(std::move(bus)),
      m_repeats(repeatDelay())
{
    connect(&m_toggle, &DictationToggleDBus::toggleRequested, this, [this] {
        if (m_keybinding.isInstalled() && m_repeats.accept(PressRepeatFilter::Clock::now()))
            emit pressed();
    });
}

HotkeyTriggerGnome::~HotkeyTriggerGnome()
{
    m_lifetime.end();
    stop();
}

QString HotkeyTriggerGnome::command() const
{
    return GnomeCustomKeybinding::command(m_programPath, QString::fromLatin1(DictationToggleDBus::argument));
}

std::chrono::milliseconds HotkeyTriggerGnome::repeatDelay()
{
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    GSettingsSchema *schema = source ? g_settings_schema_source_lookup(source, kKeyboardSchema, TRUE) : nullptr;
    if (!schema)
        return kDefaultRepeatDelay;
    g_settings_schema_unref(schema);
    const GObjectPtr<GSettings> keyboard(g_settings_new(kKeyboardSchema));
    return std::chrono::milliseconds(g_settings_get_uint(keyboard.get(), "delay"));
}

QCoro::Task<Problem> HotkeyTriggerGnome::start(TriggerHotkey hotkey)
{
    stop();
    const quint64 run = m_run;
    const LifetimeToken alive = m_lifetime.token();
    if (!m_programPath.startsWith(QLatin1Char('/')))
        co_return Problem::because(QStringLiteral("Der Programmpfad ist nicht absolut"));
    const QDBusPendingCall asking = m_bus.asyncCall(
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"))
            << QStringLiteral("org.gnome.Shell"),
        int(kBusAnswerTimeout.count()));
    const QDBusMessage owned = co_await asking;
    if (!alive || run != m_run)
        co_return Problem::because(QStringLiteral("Durch einen neueren Start ersetzt"));
    if (owned.type() != QDBusMessage::ReplyMessage || !owned.arguments().value(0).toBool())
        co_return Problem::because(QStringLiteral("GNOME Shell läuft nicht (org.gnome.Shell fehlt auf dem Sitzungsbus)"));
    if (const Problem problem = m_toggle.serve())
        co_return problem;
    if (const Problem problem =
            m_keybinding.install(hotkey.description, GnomeCustomKeybinding::accelerator(hotkey), command())) {
        m_toggle.unserve();
        co_return problem;
    }
    m_repeats.reset();
    co_return Problem::none();
}

void HotkeyTriggerGnome::stop()
{
    ++m_run;
    m_keybinding.remove();
    m_toggle.unserve();
}
