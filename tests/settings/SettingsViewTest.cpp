#include "SettingsWidgets.h"

#include "audio/InputLevelMonitor.h"
#include "settings/AudioSettingsTab.h"
#include "settings/PlaceholderTab.h"
#include "settings/SettingsSectionInfo.h"

#include "support/TestSupport.h"

#include <QLabel>
#include <QListWidget>

TEST(SettingsView, ShowsTheGeneralTabUntilFirstShownThenTheInitialSectionOnce)
{
    SettingsFixture fixture;
    SettingsView view(fixture.services(), SettingsSection::laws);
    EXPECT_EQ(view.selection(), std::nullopt);
    EXPECT_EQ(view.navigationTitle(), QStringLiteral("Allgemein"));
    EXPECT_EQ(view.currentTab()->objectName(), QStringLiteral("tab_general"));

    view.show();
    EXPECT_EQ(view.selection(), SettingsSection::laws);
    EXPECT_EQ(view.navigationTitle(), QStringLiteral("Gesetze"));
    EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("settingsTitle"))->text(), QStringLiteral("Gesetze"));
    auto *sidebar = view.findChild<QListWidget *>(QStringLiteral("settingsSidebar"));
    EXPECT_EQ(sidebar->currentItem()->text(), QStringLiteral("Gesetze"));

    // Closing and showing again keeps what the user chose last.
    view.select(SettingsSection::statistics);
    view.hide();
    view.show();
    EXPECT_EQ(view.selection(), SettingsSection::statistics);
}

TEST(SettingsView, SidebarListsTheElevenSectionsInOrder)
{
    ShownSettings shown;
    auto *sidebar = shown.find<QListWidget>(QStringLiteral("settingsSidebar"));
    ASSERT_EQ(sidebar->count(), 11);
    const auto cases = allCases<SettingsSection>();
    for (int row = 0; row < sidebar->count(); ++row)
        EXPECT_EQ(sidebar->item(row)->text(), title(cases[size_t(row)]));
    EXPECT_EQ(sidebar->item(8)->text(), QStringLiteral("Verlauf & Lernen"));
    // Clicking a row is selecting it.
    sidebar->setCurrentRow(9);
    EXPECT_EQ(shown.view->selection(), SettingsSection::statistics);
    EXPECT_EQ(shown.view->currentTab()->objectName(), QStringLiteral("tab_statistics"));
}

TEST(SettingsView, EverySelectionBuildsTheTabAfreshAndTheLaterTabsArePlaceholders)
{
    ShownSettings shown(SettingsSection::audio);
    auto *firstAudio = qobject_cast<AudioSettingsTab *>(shown.view->currentTab());
    ASSERT_NE(firstAudio, nullptr);
    EXPECT_TRUE(firstAudio->monitor().isRunning());
    ASSERT_EQ(shown.fixture.probeEngines.size(), 1u);

    for (const SettingsSection later :
         {SettingsSection::profiles, SettingsSection::blocks, SettingsSection::vocabulary, SettingsSection::laws}) {
        shown.view->select(later);
        EXPECT_NE(qobject_cast<PlaceholderTab *>(shown.view->currentTab()), nullptr) << rawValue(later).toStdString();
    }

    shown.view->select(SettingsSection::audio);
    auto *secondAudio = qobject_cast<AudioSettingsTab *>(shown.view->currentTab());
    ASSERT_NE(secondAudio, nullptr);
    // A new monitor over a new engine, started again.
    EXPECT_EQ(shown.fixture.probeEngines.size(), 2u);
    EXPECT_TRUE(secondAudio->monitor().isRunning());
}
