// The file-based parts of the Linux backends: desktop entries for application identity,
// recogniser models for speech permission, settings programs for settings links.

#include "platform/linux/AccessibilityAtspi.h"
#include "platform/linux/PermissionsLinux.h"
#include "platform/linux/WorkspaceX11.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

void writeFile(const QString &path, const QByteArray &content, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

class DesktopEntries : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString user = dir.filePath(QStringLiteral("user"));
        const QString system = dir.filePath(QStringLiteral("system"));
        writeFile(system + QStringLiteral("/firefox-esr.desktop"),
                  "[Desktop Entry]\nName=Firefox ESR\nName[de]=Firefox ESR (de)\nStartupWMClass=Firefox-esr\n"
                  "[Desktop Action new-window]\nName=Neues Fenster\n");
        writeFile(system + QStringLiteral("/org.gnome.gedit.desktop"),
                  "[Desktop Entry]\nName=Text Editor\nName[de_DE]=Texteditor\nName[de]=Editor\n");
        writeFile(system + QStringLiteral("/libreoffice-writer.desktop"),
                  "[Desktop Entry]\nName=LibreOffice Writer\nStartupWMClass=libreoffice-writer\n");
        writeFile(system + QStringLiteral("/hidden.desktop"), "[Desktop Entry]\nName=Hidden\nHidden=true\n");
        // The user's own entry overrides the system's with the same id.
        writeFile(system + QStringLiteral("/thunderbird.desktop"), "[Desktop Entry]\nName=System Thunderbird\n");
        writeFile(user + QStringLiteral("/thunderbird.desktop"), "[Desktop Entry]\nName=Mein Thunderbird\n");
        entries = WorkspaceX11::readDesktopEntries({user, system}, QStringLiteral("de_DE"));
    }

    QTemporaryDir dir;
    QList<WorkspaceX11::DesktopEntry> entries;
};

TEST_F(DesktopEntries, windowClassFindsTheEntryAndItsLocalisedName)
{
    const struct {
        const char *instance;
        const char *className;
        const char *id;
        const char *name;
    } cases[] = {
        {"Navigator", "firefox-esr", "firefox-esr", "Firefox ESR (de)"},        // StartupWMClass, any case
        {"gedit", "Gedit", "org.gnome.gedit", "Texteditor"},                     // reverse-DNS id ends in the name
        {"libreoffice", "libreoffice-writer", "libreoffice-writer", "LibreOffice Writer"},
        {"Mail", "thunderbird", "thunderbird", "Mein Thunderbird"},              // file name; user wins
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.className);
        const auto entry = WorkspaceX11::matchDesktopEntry(entries, QLatin1String(c.instance), QLatin1String(c.className));
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(entry->id, QLatin1String(c.id));
        EXPECT_EQ(entry->name, QString::fromUtf8(c.name));
    }
}

TEST_F(DesktopEntries, unknownOrHiddenGivesNothing)
{
    EXPECT_FALSE(WorkspaceX11::matchDesktopEntry(entries, QStringLiteral("xmessage"), QStringLiteral("Xmessage")));
    EXPECT_FALSE(WorkspaceX11::matchDesktopEntry(entries, QStringLiteral("hidden"), QStringLiteral("Hidden")));
    EXPECT_FALSE(WorkspaceX11::matchDesktopEntry(entries, QString(), QString()));
    // "edit" is no word of "org.gnome.gedit": only a whole last part matches.
    EXPECT_FALSE(WorkspaceX11::matchDesktopEntry(entries, QStringLiteral("edit"), QStringLiteral("Edit")));
}

TEST(RecognizerModels, speechIsAuthorisedOnlyWithACompleteModel)
{
    const struct {
        const char *name;
        std::vector<const char *> files;
        AuthorizationStatus expected;
    } cases[] = {
        {"no model folder", {}, AuthorizationStatus::denied},
        {"acoustic model and dictionary", {"en-us/en-us/mdef", "en-us/cmudict-en-us.dict"}, AuthorizationStatus::authorized},
        {"dictionary only", {"de/de.dict"}, AuthorizationStatus::denied},
        {"acoustic model only", {"de/de/mdef"}, AuthorizationStatus::denied},
        {"parts in different languages", {"de/de/mdef", "fr/fr.dict"}, AuthorizationStatus::denied},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("model"));
        for (const char *file : c.files)
            writeFile(root + QLatin1Char('/') + QLatin1String(file), "x");
        PermissionsLinux permissions(root, {dir.path()});
        EXPECT_EQ(permissions.speechAuthorization(), c.expected);
        std::optional<AuthorizationStatus> answer;
        permissions.requestSpeechAuthorization([&](AuthorizationStatus status) { answer = status; });
        EXPECT_EQ(answer, c.expected);
    }
}

TEST(SettingsPrograms, theFirstInstalledProgramForThePageIsChosen)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("pavucontrol")), "#!/bin/sh\n", true);
    writeFile(dir.filePath(QStringLiteral("systemsettings")), "#!/bin/sh\n", true);
    // Not executable: not installed.
    writeFile(dir.filePath(QStringLiteral("gnome-control-center")), "#!/bin/sh\n", false);
    PermissionsLinux permissions(dir.filePath(QStringLiteral("model")), {dir.path()});

    const struct {
        SettingsPage page;
        const char *program;
        QStringList arguments;
    } cases[] = {
        {SettingsPage::microphone, "systemsettings", {QStringLiteral("kcm_pulseaudio")}},
        {SettingsPage::accessibility, "systemsettings", {QStringLiteral("kcm_access")}},
        {SettingsPage::speech, "systemsettings", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program);
        const auto command = permissions.installedSettingsCommand(c.page);
        ASSERT_TRUE(command.has_value());
        EXPECT_EQ(command->program, dir.filePath(QLatin1String(c.program)));
        EXPECT_EQ(command->arguments, c.arguments);
    }

    QTemporaryDir empty;
    PermissionsLinux nothingInstalled(empty.filePath(QStringLiteral("model")), {empty.path()});
    EXPECT_FALSE(nothingInstalled.installedSettingsCommand(SettingsPage::accessibility));
    EXPECT_FALSE(nothingInstalled.openSettings(SettingsPage::accessibility));
}

TEST(SearchFieldNames, aWordThatStartsWithSearchMarksASearchField)
{
    const struct {
        const char *text;
        bool search;
    } cases[] = {
        {"Suche", true},
        {"Suchen", true},
        {"Suchbegriff eingeben", true},
        {"Search", true},
        {"search box", true},
        {"searchbox", true},           // a web page's role
        {"In Akten suchen", true},
        {"Besuchsbericht", false},     // "such" inside a word
        {"Research notes", false},
        {"Betreff", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AccessibilityAtspi::namesSearch(QString::fromUtf8(c.text)), c.search) << c.text;
}

TEST(LinuxSecureInput, neverActiveOnX11)
{
    PermissionsLinux permissions;
    EXPECT_FALSE(permissions.isSecureInputEnabled());
    EXPECT_FALSE(permissions.secureInputProcess().has_value());
}

} // namespace
