#include "SettingsWidgets.h"

#include "audio/InputLevelMonitor.h"
#include "settings/AudioSettingsTab.h"
#include "settings/LawsSettingsTab.h"
#include "settings/ProfilesSettingsTab.h"
#include "settings/SettingsSectionInfo.h"
#include "settings/TextBlocksSettingsTab.h"
#include "settings/VocabularySettingsTab.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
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
    // At its ideal width in the window; never narrower than 196 or wider than 240.
    EXPECT_EQ(sidebar->minimumWidth(), 196);
    EXPECT_EQ(sidebar->maximumWidth(), 240);
    shown.view->resize(800, 580);
    QCoreApplication::processEvents();
    EXPECT_EQ(sidebar->width(), 204);
    // Clicking a row is selecting it.
    sidebar->setCurrentRow(9);
    EXPECT_EQ(shown.view->selection(), SettingsSection::statistics);
    EXPECT_EQ(shown.view->currentTab()->objectName(), QStringLiteral("tab_statistics"));
}

TEST(SettingsView, EverySelectionBuildsTheTabAfreshAndTheListTabsAreTheirOwn)
{
    ShownSettings shown(SettingsSection::audio);
    auto *firstAudio = qobject_cast<AudioSettingsTab *>(shown.view->currentTab());
    ASSERT_NE(firstAudio, nullptr);
    EXPECT_TRUE(firstAudio->monitor().isRunning());
    ASSERT_EQ(shown.fixture.probeEngines.size(), 1u);

    shown.view->select(SettingsSection::profiles);
    EXPECT_NE(qobject_cast<ProfilesSettingsTab *>(shown.view->currentTab()), nullptr);
    shown.view->select(SettingsSection::blocks);
    EXPECT_NE(qobject_cast<TextBlocksSettingsTab *>(shown.view->currentTab()), nullptr);
    shown.view->select(SettingsSection::vocabulary);
    EXPECT_NE(qobject_cast<VocabularySettingsTab *>(shown.view->currentTab()), nullptr);
    shown.view->select(SettingsSection::laws);
    EXPECT_NE(qobject_cast<LawsSettingsTab *>(shown.view->currentTab()), nullptr);

    shown.view->select(SettingsSection::audio);
    auto *secondAudio = qobject_cast<AudioSettingsTab *>(shown.view->currentTab());
    ASSERT_NE(secondAudio, nullptr);
    // A new monitor over a new engine, started again.
    EXPECT_EQ(shown.fixture.probeEngines.size(), 2u);
    EXPECT_TRUE(secondAudio->monitor().isRunning());
}
