#include "platform/linux/gnome/HotkeyTriggerGnome.h"

#include "platform/linux/atspi/GObjectPtr.h"

// GIO names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace {

constexpr std::chrono::milliseconds kDefaultRepeatDelay{500};
const char *const kKeyboardSchema = "org.gnome.desktop.peripherals.keyboard";

} // namespace

HotkeyTriggerGnome::HotkeyTriggerGnome(QDBusConnection bus, QString programPath, QObject *parent)
    : HotkeyTrigger(parent), m_programPath(std::move(programPath)), m_toggle(std::move(bus)),
      m_repeats(repeatDelay())
{
    connect(&m_toggle, &DictationToggleDBus::toggleRequested, this, [this] {
        if (m_keybinding.isInstalled() && m_repeats.accept(PressRepeatFilter::Clock::now()))
            emit pressed();
    });
}

HotkeyTriggerGnome::~HotkeyTriggerGnome()
{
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
    if (!m_programPath.startsWith(QLatin1Char('/')))
        co_return Problem::because(QStringLiteral("Der Programmpfad ist nicht absolut"));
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
    m_keybinding.remove();
    m_toggle.unserve();
}
