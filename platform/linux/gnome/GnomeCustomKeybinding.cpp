#include "platform/linux/gnome/GnomeCustomKeybinding.h"

#include "platform/linux/atspi/GObjectPtr.h"

// GIO names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <memory>

namespace {

struct StrvDeleter {
    void operator()(gchar **strv) const { g_strfreev(strv); }
};

bool schemaInstalled(const QString &id)
{
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    if (!source)
        return false;
    GSettingsSchema *schema = g_settings_schema_source_lookup(source, id.toUtf8().constData(), TRUE);
    if (!schema)
        return false;
    g_settings_schema_unref(schema);
    return true;
}

QStringList readList(GSettings *settings)
{
    const std::unique_ptr<gchar *, StrvDeleter> strv(g_settings_get_strv(settings, "custom-keybindings"));
    QStringList list;
    for (gchar **entry = strv.get(); entry && *entry; ++entry)
        list << QString::fromUtf8(*entry);
    return list;
}

bool writeList(GSettings *settings, const QStringList &list)
{
    std::vector<QByteArray> bytes;
    std::vector<const gchar *> strv;
    for (const QString &entry : list)
        bytes.push_back(entry.toUtf8());
    for (const QByteArray &entry : bytes)
        strv.push_back(entry.constData());
    strv.push_back(nullptr);
    return g_settings_set_strv(settings, "custom-keybindings", strv.data());
}

} // namespace

QString GnomeCustomKeybinding::accelerator(const TriggerHotkey &hotkey)
{
    // A modifier alone by its xkb keycode (evdev + 8, in hex, which mutter reads as a code): its
    // keysym depends on the layout (AltGr is ISO_Level3_Shift on a German one, Alt_R on a US one),
    // and a keysym the layout does not give that key never fires.
    if (hotkey.modifiers.isEmpty())
        return QStringLiteral("0x") + QString::number(hotkey.evdevCode + 8, 16);
    QString text;
    for (const QString &modifier : hotkey.modifiers) {
        if (modifier == QLatin1String("LOGO"))
            text += QStringLiteral("<Super>");
        else if (modifier == QLatin1String("SHIFT"))
            text += QStringLiteral("<Shift>");
        else if (modifier == QLatin1String("CTRL"))
            text += QStringLiteral("<Control>");
        else if (modifier == QLatin1String("ALT"))
            text += QStringLiteral("<Alt>");
    }
    return text + hotkey.keysym;
}

QString GnomeCustomKeybinding::command(const QString &programPath, const QString &argument)
{
    // Inside single quotes nothing is special but the quote itself: close, escaped quote, reopen.
    QString quoted = programPath;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    // GNOME runs the command as a desktop entry's Exec line, which reads "%c", "%f", … as field
    // codes before it splits the words: "%%" stands for a percent sign.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('\'') + quoted + QStringLiteral("' ") + argument;
}

QStringList GnomeCustomKeybinding::withOurs(QStringList entries)
{
    if (!entries.contains(entryPath))
        entries << entryPath;
    return entries;
}

QStringList GnomeCustomKeybinding::withoutOurs(QStringList entries)
{
    entries.removeAll(entryPath);
    return entries;
}

bool GnomeCustomKeybinding::isAvailable()
{
    return schemaInstalled(listSchema) && schemaInstalled(entrySchema);
}

Problem GnomeCustomKeybinding::install(const QString &name, const QString &accelerator, const QString &command)
{
    if (!isAvailable())
        return Problem::because(QStringLiteral("GNOMEs Tastenkürzel-Einstellungen sind hier nicht installiert"));
    const GObjectPtr<GSettings> list(g_settings_new(listSchema.toUtf8().constData()));
    const GObjectPtr<GSettings> entry(
        g_settings_new_with_path(entrySchema.toUtf8().constData(), entryPath.toUtf8().constData()));
    // The entry first: GNOME reads it as soon as the list names it.
    const bool written = g_settings_set_string(entry.get(), "name", name.toUtf8().constData())
        && g_settings_set_string(entry.get(), "command", command.toUtf8().constData())
        && g_settings_set_string(entry.get(), "binding", accelerator.toUtf8().constData())
        && writeList(list.get(), withOurs(readList(list.get())));
    g_settings_sync();
    if (!written)
        return Problem::because(QStringLiteral("GNOMEs Tastenkürzel ließen sich nicht schreiben"));
    m_installed = true;
    return Problem::none();
}

void GnomeCustomKeybinding::remove()
{
    if (!m_installed)
        return;
    m_installed = false;
    const GObjectPtr<GSettings> list(g_settings_new(listSchema.toUtf8().constData()));
    const GObjectPtr<GSettings> entry(
        g_settings_new_with_path(entrySchema.toUtf8().constData(), entryPath.toUtf8().constData()));
    (void)writeList(list.get(), withoutOurs(readList(list.get())));
    for (const char *key : {"name", "command", "binding"})
        g_settings_reset(entry.get(), key);
    g_settings_sync();
}
