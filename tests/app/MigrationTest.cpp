#include "app/AppSettings.h"
#include "app/Migration.h"
#include "platform/core/SettingsDomain.h"
#include "platform/core/SettingsDomainIni.h"

#include "platform/fakes/MemorySettingsDomain.h"
#include "support/LogReader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

const QString kMarker = QStringLiteral("migratedFromPellwick");

class MigrationTest : public ::testing::Test {
protected:
    void SetUp() override { LogReader::clear(); }
};

} // namespace

TEST_F(MigrationTest, FreshInstallationSetsTheMarkerAndSaysSo)
{
    MemorySettingsDomain own;
    EXPECT_FALSE(Migration::runIfNeeded(own, nullptr, QStringLiteral("com.local.pellwick")));
    EXPECT_EQ(own.keys(), QStringList{kMarker});
    EXPECT_EQ(own.boolean(kMarker), true);
    EXPECT_EQ(LogReader::messages(QStringLiteral("migration")),
              QStringList{QStringLiteral("Nichts zu übernehmen – Neuinstallation.")});
}

TEST_F(MigrationTest, CopiesMissingKeysOnceKeepsOwnValuesAndLeavesThePredecessorAlone)
{
    MemorySettingsDomain legacy;
    legacy.setInteger(QStringLiteral("historyRetentionDays"), 90);
    legacy.setString(QStringLiteral("cleanupMode"), QStringLiteral("local"));
    legacy.setBool(QStringLiteral("showLevelMeter"), false);
    legacy.setString(QStringLiteral("notInTheList"), QStringLiteral("x"));
    const QVariantMap legacyBefore = [&] {
        QVariantMap m;
        for (const QString &k : legacy.keys())
            m.insert(k, legacy.value(k));
        return m;
    }();

    MemorySettingsDomain own;
    own.setBool(QStringLiteral("showLevelMeter"), true);

    EXPECT_TRUE(Migration::runIfNeeded(own, &legacy, QStringLiteral("com.local.pellwick")));
    EXPECT_EQ(own.integer(QStringLiteral("historyRetentionDays")), 90);
    EXPECT_EQ(own.boolean(QStringLiteral("showLevelMeter")), true);
    EXPECT_FALSE(own.contains(QStringLiteral("notInTheList")));
    EXPECT_EQ(LogReader::messages(QStringLiteral("migration")),
              QStringList{QStringLiteral("Übernommen aus com.local.pellwick: 2 Einstellungen.")});
    for (const QString &k : legacy.keys())
        EXPECT_EQ(legacy.value(k), legacyBefore.value(k)) << k.toStdString();

    AppSettings settings(own);
    EXPECT_EQ(settings.historyRetentionDays(), 90);
    EXPECT_EQ(settings.cleanupMode(), CleanupMode::local);

    // A second launch does nothing, even after the predecessor changed.
    LogReader::clear();
    legacy.setInteger(QStringLiteral("contextualLimit"), 5);
    EXPECT_FALSE(Migration::runIfNeeded(own, &legacy, QStringLiteral("com.local.pellwick")));
    EXPECT_FALSE(own.contains(QStringLiteral("contextualLimit")));
    EXPECT_TRUE(LogReader::messages(QStringLiteral("migration")).isEmpty());
}

TEST_F(MigrationTest, EveryListedKeyIsCopiedWithItsTypeUnchanged)
{
    MemorySettingsDomain legacy;
    int i = 0;
    for (const QString &key : Migration::copiedKeys()) {
        // Deliberately mixed types: the store's reading rules decide what they mean.
        switch (i++ % 4) {
        case 0: legacy.setString(key, key); break;
        case 1: legacy.setInteger(key, i); break;
        case 2: legacy.setData(key, key.toUtf8()); break;
        default: legacy.setDate(key, QDateTime(QDate(2025, 1, i), QTime(8, 0))); break;
        }
    }
    legacy.setBool(QStringLiteral("formality"), true);
    MemorySettingsDomain own;
    EXPECT_TRUE(Migration::runIfNeeded(own, &legacy, QStringLiteral("alt")));
    EXPECT_EQ(Migration::copiedKeys().size(), 32);
    for (const QString &key : Migration::copiedKeys()) {
        EXPECT_EQ(own.value(key), legacy.value(key)) << key.toStdString();
        EXPECT_EQ(own.value(key).typeId(), legacy.value(key).typeId()) << key.toStdString();
    }
    EXPECT_EQ(LogReader::messages(QStringLiteral("migration")),
              QStringList{QStringLiteral("Übernommen aus alt: 32 Einstellungen.")});
}

TEST_F(MigrationTest, ReadsThePredecessorsIniFileByItsDomainName)
{
    const QString domainName = QStringLiteral("com.local.pellwick-test");
    {
        SettingsDomainIni legacy(TestSupport::homeFolder() + QStringLiteral("/.config/") + domainName
                                 + QStringLiteral(".conf"));
        legacy.setStringList(QStringLiteral("userDictionary"), {QStringLiteral("Müller")});
        legacy.setBool(QStringLiteral("playFeedbackSounds"), false);
    }
    const QString ownPath = TestSupport::homeFolder() + QStringLiteral("/.config/own-migration.conf");
    QFile::remove(ownPath);
    {
        SettingsDomainIni own(ownPath);
        EXPECT_TRUE(Migration::runIfNeeded(own, domainName));
    }
    SettingsDomainIni own(ownPath);
    EXPECT_EQ(own.boolean(kMarker), true);
    EXPECT_EQ(own.stringList(QStringLiteral("userDictionary")), QStringList{QStringLiteral("Müller")});
    AppSettings settings(own);
    EXPECT_FALSE(settings.playStartSound());
    EXPECT_FALSE(settings.playStopSound());

    // A missing predecessor file is a fresh installation.
    MemorySettingsDomain fresh;
    EXPECT_FALSE(Migration::runIfNeeded(fresh, QStringLiteral("com.local.nie-installiert")));
    EXPECT_EQ(fresh.boolean(kMarker), true);
    EXPECT_FALSE(QFile::exists(TestSupport::homeFolder() + QStringLiteral("/.config/com.local.nie-installiert.conf")));
}
