#include "platform/core/SettingsDomain.h"
#include "platform/core/SettingsDomainIni.h"

#include "platform/fakes/MemorySettingsDomain.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>

#include <limits>

namespace {

void fill(SettingsDomain &d)
{
    d.setBool(QStringLiteral("flag"), true);
    d.setBool(QStringLiteral("off"), false);
    d.setInteger(QStringLiteral("count"), 42);
    d.setReal(QStringLiteral("ratio"), 0.35);
    d.setString(QStringLiteral("name"), QStringLiteral("Grüße, \"Welt\" = [x]"));
    d.setString(QStringLiteral("looksTyped"), QStringLiteral("int:7"));
    d.setData(QStringLiteral("json"), QByteArray("{\"mode\":\"holdModifier\"}"));
    d.setDate(QStringLiteral("when"), QDateTime(QDate(2026, 3, 5), QTime(9, 7, 1, 250)));
    d.setStringList(QStringLiteral("one"), {QStringLiteral("Müller")});
    d.setStringList(QStringLiteral("none"), {});
    d.setStringList(QStringLiteral("many"), {QStringLiteral("a, b"), QStringLiteral("c")});
}

void expectFilled(const SettingsDomain &d)
{
    EXPECT_EQ(d.boolean(QStringLiteral("flag")), true);
    EXPECT_EQ(d.boolean(QStringLiteral("off")), false);
    EXPECT_EQ(d.integer(QStringLiteral("count")), 42);
    EXPECT_EQ(d.real(QStringLiteral("ratio")), 0.35);
    EXPECT_EQ(d.string(QStringLiteral("name")), QStringLiteral("Grüße, \"Welt\" = [x]"));
    EXPECT_EQ(d.string(QStringLiteral("looksTyped")), QStringLiteral("int:7"));
    EXPECT_EQ(d.data(QStringLiteral("json")), QByteArray("{\"mode\":\"holdModifier\"}"));
    EXPECT_EQ(d.date(QStringLiteral("when")), QDateTime(QDate(2026, 3, 5), QTime(9, 7, 1, 250)));
    EXPECT_EQ(d.stringList(QStringLiteral("one")), QStringList{QStringLiteral("Müller")});
    EXPECT_EQ(d.stringList(QStringLiteral("none")), QStringList{});
    EXPECT_EQ(d.stringList(QStringLiteral("many")), (QStringList{QStringLiteral("a, b"), QStringLiteral("c")}));
}

} // namespace

TEST(SettingsDomain, IniFileKeepsEveryTypeAcrossReopening)
{
    const QString path = TestSupport::homeFolder() + QStringLiteral("/.config/roundtrip.conf");
    {
        SettingsDomainIni domain(path);
        fill(domain);
    }
    SettingsDomainIni reopened(path);
    expectFilled(reopened);
    EXPECT_TRUE(QFile::exists(path));
}

TEST(SettingsDomain, MemoryDoubleKeepsEveryType)
{
    MemorySettingsDomain domain;
    fill(domain);
    expectFilled(domain);
}

TEST(SettingsDomain, AbsentKeysReadAsNoValueFalseAndZero)
{
    MemorySettingsDomain domain;
    EXPECT_FALSE(domain.contains(QStringLiteral("missing")));
    EXPECT_FALSE(domain.string(QStringLiteral("missing")).has_value());
    EXPECT_FALSE(domain.boolOrFalse(QStringLiteral("missing")));
    EXPECT_EQ(domain.integerOrZero(QStringLiteral("missing")), 0);
    EXPECT_EQ(domain.realOrZero(QStringLiteral("missing")), 0.0);
}

TEST(SettingsDomain, ValueOfAnotherTypeReadsAsNoValue)
{
    MemorySettingsDomain domain;
    domain.setString(QStringLiteral("count"), QStringLiteral("zwölf"));
    domain.setInteger(QStringLiteral("name"), 3);
    EXPECT_FALSE(domain.integer(QStringLiteral("count")).has_value());
    EXPECT_FALSE(domain.boolean(QStringLiteral("count")).has_value());
    EXPECT_FALSE(domain.data(QStringLiteral("count")).has_value());
    EXPECT_FALSE(domain.string(QStringLiteral("name")).has_value());
}

// The file is the user's to edit: a real number no integer can hold is a bad value, not a
// conversion with undefined result.
TEST(SettingsDomain, NumbersNoIntegerHoldsReadAsNoValue)
{
    const struct {
        const char *what;
        QVariant stored;
        std::optional<qint64> integer;
    } cases[] = {
        {"1e300", QVariant(1e300), std::nullopt},
        {"-1e300", QVariant(-1e300), std::nullopt},
        {"2^63", QVariant(9223372036854775808.0), std::nullopt},
        {"infinity", QVariant(std::numeric_limits<double>::infinity()), std::nullopt},
        {"not a number", QVariant(std::numeric_limits<double>::quiet_NaN()), std::nullopt},
        {"unsigned beyond 2^63", QVariant(quint64(1) << 63), std::nullopt},
        {"-2^63", QVariant(-9223372036854775808.0), std::numeric_limits<qint64>::min()},
        {"2^62", QVariant(4611686018427387904.0), qint64(1) << 62},
        {"a fraction is cut", QVariant(7.9), 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        MemorySettingsDomain domain;
        domain.set(QStringLiteral("count"), c.stored);
        EXPECT_EQ(domain.integer(QStringLiteral("count")), c.integer);
        EXPECT_EQ(domain.integerOrZero(QStringLiteral("count")), c.integer.value_or(0));
    }
}

TEST(SettingsDomain, RemoveDeletesTheKeyFromTheFile)
{
    const QString path = TestSupport::homeFolder() + QStringLiteral("/.config/remove.conf");
    {
        SettingsDomainIni domain(path);
        domain.setInteger(QStringLiteral("a"), 1);
        domain.setInteger(QStringLiteral("b"), 2);
        domain.remove(QStringLiteral("a"));
    }
    SettingsDomainIni reopened(path);
    EXPECT_FALSE(reopened.contains(QStringLiteral("a")));
    EXPECT_EQ(reopened.integer(QStringLiteral("b")), 2);
}

namespace {



} // namespace

// A settings file cut in the middle of a line (a full disk, a crash while copying) keeps every
// whole line; the cut one is not read with half a value, and the file is kept beside as it was.
TEST(SettingsDomain, ACutFileKeepsItsWholeLinesAndIsSetAside)
{
    constexpr int kKeys = 2000;
    const QString path = TestSupport::homeFolder() + QStringLiteral("/.config/abgeschnitten.conf");
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".defekt"));
    {
        // Written in one go, as the domain's own form ("string:" and the text).
        QSettings file(path, QSettings::IniFormat);
        for (int i = 0; i < kKeys; ++i)
            file.setValue(QStringLiteral("key%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("string:Wert %1 des Schlüssels").arg(i));
    }
    const QByteArray whole = TestSupport::readFile(path);
    // In the middle of a value, about a quarter in.
    const qsizetype cut = whole.indexOf(" des ", whole.size() / 4) + 3;
    const QByteArray cutFile = whole.left(cut);
    ASSERT_TRUE(TestSupport::writeFile(path, cutFile));
    const int wholeLines = int(cutFile.count('\n')) - 1; // the group header "[General]"

    SettingsDomainIni domain(path);
    ASSERT_TRUE(domain.damageFound());
    EXPECT_TRUE(domain.damageFound().reason().contains(QStringLiteral("abgeschnitten.conf.defekt")));
    EXPECT_EQ(TestSupport::readFile(path + QStringLiteral(".defekt")), cutFile);
    EXPECT_EQ(domain.keys().size(), wholeLines);
    for (int i = 0; i < wholeLines; ++i)
        EXPECT_EQ(domain.string(QStringLiteral("key%1").arg(i, 4, 10, QLatin1Char('0'))), QStringLiteral("Wert %1 des Schlüssels").arg(i));
    EXPECT_FALSE(domain.contains(QStringLiteral("key%1").arg(wholeLines, 4, 10, QLatin1Char('0')))) << "the cut line";
    EXPECT_FALSE(SettingsDomainIni(path).damageFound()) << "whole again after the repair";
}

// A full disk: the file keeps its previous state, the failure is told once, and the values are
// written once there is room again.
TEST(SettingsDomain, AWriteOnAFullDiskIsReportedOnceAndRetried)
{
    SmallDisk disk(64 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason();
    const QString path = disk.path() + QStringLiteral("/quillmar.conf");
    SettingsDomainIni domain(path);
    QStringList failures;
    const Subscription watch = domain.writeFailed.subscribe([&](const QString &reason) { failures << reason; });
    domain.setString(QStringLiteral("dictationLanguage"), QStringLiteral("de-DE"));
    const QByteArray before = TestSupport::readFile(path);
    ASSERT_FALSE(before.isEmpty());

    disk.fill();
    domain.setStringList(QStringLiteral("userDictionary"), QStringList(400, QStringLiteral("Betreuungsgericht Pankow")));
    domain.setBool(QStringLiteral("historyEnabled"), false);
    EXPECT_EQ(TestSupport::readFile(path), before);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].startsWith(QStringLiteral("Die Einstellungen lassen sich nicht speichern"))) << failures[0].toStdString();
    EXPECT_TRUE(domain.writeFailure());

    disk.release();
    domain.setInteger(QStringLiteral("maxDictationMinutes"), 20);
    SettingsDomainIni reread(path);
    EXPECT_EQ(reread.boolean(QStringLiteral("historyEnabled")), false);
    EXPECT_EQ(reread.stringList(QStringLiteral("userDictionary"))->size(), 400);
    EXPECT_EQ(failures.size(), 1);
}
