#include "platform/linux/gnome/GnomeCustomKeybinding.h"
#include "platform/linux/gnome/PressRepeatFilter.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

// GIO names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")
#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(GnomeCustomKeybinding, AcceleratorsAndTheQuotedCommand)
{
    EXPECT_EQ(GnomeCustomKeybinding::accelerator({{}, QStringLiteral("ISO_Level3_Shift"), 100, {}}),
              QStringLiteral("0x6c"));
    EXPECT_EQ(GnomeCustomKeybinding::accelerator({{}, QStringLiteral("Control_R"), 97, {}}), QStringLiteral("0x69"));
    EXPECT_EQ(GnomeCustomKeybinding::accelerator(
                  {{QStringLiteral("LOGO"), QStringLiteral("SHIFT")}, QStringLiteral("d"), 32, {}}),
              QStringLiteral("<Super><Shift>d"));
    EXPECT_EQ(GnomeCustomKeybinding::accelerator({{QStringLiteral("CTRL")}, QStringLiteral("space"), 57, {}}),
              QStringLiteral("<Control>space"));

    // GNOME splits the command with GLib's shell-like rules: each path must come back whole.
    const QString paths[] = {
        QStringLiteral("/usr/bin/quillmar"),
        QStringLiteral("/home/anna/Meine Programme/quillmar"),
        QStringLiteral("/tmp/a'; rm -rf ~; echo '/quillmar"),
        QStringLiteral("/tmp/$(touch x)/`id`/\"q\"\\/quillmar"),
    };
    for (const QString &path : paths) {
        const QByteArray command = GnomeCustomKeybinding::command(path, QStringLiteral("--diktat-umschalten")).toUtf8();
        gchar **argv = nullptr;
        gint argc = 0;
        ASSERT_TRUE(g_shell_parse_argv(command.constData(), &argc, &argv, nullptr)) << command.constData();
        EXPECT_EQ(argc, 2) << command.constData();
        EXPECT_EQ(QString::fromUtf8(argv[0]), path);
        EXPECT_STREQ(argv[1], "--diktat-umschalten");
        g_strfreev(argv);
    }
}

// GNOME's media keys run a custom shortcut through GLib's launcher
// (g_app_info_create_from_commandline), which reads the command as a desktop entry's Exec line:
// a "%" starts a field code there. The program, wherever it lies, must be the one that runs.
TEST(GnomeCustomKeybinding, TheLauncherRunsTheProgramWhateverItsPathHolds)
{
    const QString folders[] = {
        QStringLiteral("Büro 100%"),
        QStringLiteral("a%cb%fc%%d%u%k"),
        QStringLiteral("quote ' and %i"),
    };
    for (const QString &name : folders) {
        SCOPED_TRACE(name.toStdString());
        const QString folder = TestSupport::homeFolder() + QStringLiteral("/tmp/") + name;
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString program = folder + QStringLiteral("/quillmar");
        const QString record = folder + QStringLiteral("/ran");
        // Writes the words it was started with, one a line.
        ASSERT_TRUE(TestSupport::writeFile(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$(dirname \"$0\")/ran.part\"\n"
                                                    "mv \"$(dirname \"$0\")/ran.part\" \"$(dirname \"$0\")/ran\"\n"));
        ASSERT_TRUE(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

        const QByteArray command = GnomeCustomKeybinding::command(program, QStringLiteral("--diktat-umschalten")).toUtf8();
        GError *error = nullptr;
        GAppInfo *info = g_app_info_create_from_commandline(command.constData(), nullptr, G_APP_INFO_CREATE_NONE, &error);
        ASSERT_NE(info, nullptr) << (error ? error->message : "");
        const gboolean launched = g_app_info_launch(info, nullptr, nullptr, &error);
        g_object_unref(info);
        ASSERT_TRUE(launched) << command.constData() << ": " << (error ? error->message : "");
        ASSERT_TRUE(TestSupport::waitUntil([&] { return QFile::exists(record); }, 10s)) << command.constData();
        EXPECT_EQ(QString::fromUtf8(TestSupport::readFile(record)), program + QStringLiteral("\n--diktat-umschalten\n"));
    }
}

TEST(GnomeCustomKeybinding, OurEntryJoinsTheUsersOnceAndLeavesAlone)
{
    const QString user = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/");
    const QString ours = GnomeCustomKeybinding::entryPath;
    EXPECT_EQ(GnomeCustomKeybinding::withOurs({user}), (QStringList{user, ours}));
    EXPECT_EQ(GnomeCustomKeybinding::withOurs({user, ours}), (QStringList{user, ours}));
    EXPECT_EQ(GnomeCustomKeybinding::withoutOurs({user, ours}), QStringList{user});
    EXPECT_EQ(GnomeCustomKeybinding::withoutOurs({}), QStringList{});
}

TEST(PressRepeatFilter, GnomesRepeatsAreDroppedNewPressesCount)
{
    // GNOME: the command at +0, again from +512 ms every 30 ms while held.
    struct Case {
        const char *name;
        std::vector<std::chrono::milliseconds> presses;
        std::vector<bool> accepted;
    };
    const Case cases[] = {
        {"a held key", {0ms, 512ms, 542ms, 572ms, 602ms}, {true, false, false, false, false}},
        {"two presses a second apart", {0ms, 1000ms}, {true, true}},
        {"a press soon after a long hold", {0ms, 512ms, 542ms, 700ms}, {true, false, false, false}},
        {"a press after the hold", {0ms, 512ms, 542ms, 1400ms}, {true, false, false, true}},
    };
    for (const Case &c : cases) {
        PressRepeatFilter filter(500ms);
        const auto start = PressRepeatFilter::Clock::now();
        std::vector<bool> accepted;
        for (const auto at : c.presses)
            accepted.push_back(filter.accept(start + at));
        EXPECT_EQ(accepted, c.accepted) << c.name;
    }
}

TEST(GnomeCustomKeybinding, InstallWritesOurEntryBesideTheUsersAndRemoveTakesOnlyOurs)
{
    // GSettings in memory: the first use in this process picks the backend.
    qputenv("GSETTINGS_BACKEND", "memory");
    if (!GnomeCustomKeybinding::isAvailable())
        GTEST_SKIP() << "GNOME's media-keys schemas are not installed";
    const QByteArray list = GnomeCustomKeybinding::listSchema.toUtf8();
    GSettings *settings = g_settings_new(list.constData());
    const gchar *user[] = {"/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/", nullptr};
    ASSERT_TRUE(g_settings_set_strv(settings, "custom-keybindings", user));

    GnomeCustomKeybinding keybinding;
    ASSERT_TRUE(keybinding
                    .install(QStringLiteral("Quillmar: Diktat ein/aus"), QStringLiteral("<Super><Shift>d"),
                             QStringLiteral("'/usr/bin/quillmar' --diktat-umschalten"))
                    .isNone());
    gchar **entries = g_settings_get_strv(settings, "custom-keybindings");
    ASSERT_EQ(g_strv_length(entries), 2u);
    EXPECT_STREQ(entries[0], user[0]);
    EXPECT_EQ(QString::fromUtf8(entries[1]), GnomeCustomKeybinding::entryPath);
    g_strfreev(entries);
    GSettings *entry = g_settings_new_with_path(GnomeCustomKeybinding::entrySchema.toUtf8().constData(),
                                                GnomeCustomKeybinding::entryPath.toUtf8().constData());
    gchar *binding = g_settings_get_string(entry, "binding");
    EXPECT_STREQ(binding, "<Super><Shift>d");
    g_free(binding);

    keybinding.remove();
    entries = g_settings_get_strv(settings, "custom-keybindings");
    ASSERT_EQ(g_strv_length(entries), 1u);
    EXPECT_STREQ(entries[0], user[0]);
    g_strfreev(entries);
    gchar *command = g_settings_get_string(entry, "command");
    EXPECT_STREQ(command, "");
    g_free(command);
    g_object_unref(entry);
    g_object_unref(settings);
}
