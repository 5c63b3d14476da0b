#include "legal/LegalCorpusStore.h"
#include "legal/LegalJson.h"
#include "legal/LegalManifest.h"

#include "support/LegalFixtures.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace LegalFixtures;

namespace {

QByteArray entryJson(const QByteArray &extra = {})
{
    return R"({"abbr":"BGB","slug":"bgb","source":"https://www.gesetze-im-internet.de/bgb/xml.zip","tier":1,)"
           R"("priorityRanges":[[1814,1881]],"builddate":"20240131235959","stand":"S","lastModified":"Mon, 01 Jan 2024",)"
           R"("sectionCount":2385,"sha256":"abc")"
        + extra + "}";
}

QByteArray manifestJson(const QByteArray &entries, const QByteArray &extra = {})
{
    return R"({"generated":"2024-02-01",)" + extra + R"("laws":[)" + entries + "]}";
}

bool decodes(const QByteArray &json)
{
    try {
        LegalManifest::decode(json);
        return true;
    } catch (const LegalJson::DecodeError &) {
        return false;
    }
}

class UpdatedManifest : public ::testing::Test {
protected:
    void SetUp() override { LegalCorpusStore::prepareDirectory(); }
    void TearDown() override { QFile::remove(LegalCorpusStore::updatedManifestPath()); }
};

} // namespace

TEST(LegalManifest, DecodingNeedsEveryKeyWithItsTypeAndIgnoresUnknownKeys)
{
    QByteArray withoutSha = entryJson();
    withoutSha.replace(R"(,"sha256":"abc")", "");
    QByteArray tierAsText = entryJson();
    tierAsText.replace(R"("tier":1)", R"("tier":"1")");
    QByteArray nullStand = entryJson();
    nullStand.replace(R"("stand":"S")", R"("stand":null)");
    QByteArray rangesOfText = entryJson();
    rangesOfText.replace("[[1814,1881]]", R"([["1814","1881"]])");
    QByteArray oddRanges = entryJson();
    oddRanges.replace("[[1814,1881]]", "[[5,3],[7],[],[1,1]]");
    struct Case {
        const char *what;
        QByteArray json;
        bool decodes;
    };
    const Case cases[] = {
        {"valid", manifestJson(entryJson()), true},
        {"unknown keys at both levels", manifestJson(entryJson(R"(,"neu":[1])"), R"("x":{},)"), true},
        {"entry without sha256", manifestJson(entryJson() + "," + withoutSha), false},
        {"tier as a string", manifestJson(tierAsText), false},
        {"null value", manifestJson(nullStand), false},
        {"ranges of strings", manifestJson(rangesOfText), false},
        {"malformed but integer ranges", manifestJson(oddRanges), true},
        {"no generated", R"({"laws":[]})", false},
        {"not JSON", "{", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decodes(c.json), c.decodes);
    }
}

TEST(LegalManifest, RangesKeepOnlyWellFormedPairsInOrder)
{
    struct Case {
        QList<QList<qint64>> raw;
        QList<SectionRange> ranges;
    };
    const Case cases[] = {
        {{{5, 3}, {7}, {}, {1, 1}}, {{1, 1}}},
        {{{10, 20}, {15, 30}}, {{10, 20}, {15, 30}}},
        {{{1, 2, 3}}, {}},
        {{}, {}},
    };
    for (const Case &c : cases) {
        LegalManifestEntry entry;
        entry.priorityRanges = c.raw;
        EXPECT_EQ(entry.ranges(), c.ranges);
    }
}

TEST(LegalManifest, BuildDateIsBerlinTime)
{
    LegalManifestEntry entry;
    entry.builddate = QStringLiteral("20240131235959");
    ASSERT_TRUE(entry.buildDate());
    EXPECT_EQ(entry.buildDate()->toUTC(), QDateTime(QDate(2024, 1, 31), QTime(22, 59, 59), Qt::UTC));
    for (const char *stamp : {"", "kein Datum", "2024013123595"}) {
        entry.builddate = QString::fromLatin1(stamp);
        EXPECT_FALSE(entry.buildDate()) << stamp;
    }
}

TEST(LegalManifest, WritingWhatWasReadKeepsEveryField)
{
    const QByteArray original = manifestJson(entryJson() + "," + entryJson().replace("BGB", "FamFG"));
    const LegalManifest manifest = LegalManifest::decode(original);
    ASSERT_EQ(manifest.laws.size(), 2);
    EXPECT_EQ(manifest.laws[0].priorityRanges, (QList<QList<qint64>>{{1814, 1881}}));
    EXPECT_EQ(manifest.laws[0].sha256, QStringLiteral("abc"));
    const QByteArray written = manifest.encode();
    EXPECT_EQ(written, original);
    EXPECT_EQ(LegalManifest::decode(written), manifest);
}

TEST_F(UpdatedManifest, CurrentPrefersAReadableUpdatedCopy)
{
    const std::optional<LegalManifest> bundled = LegalManifest::bundled();
    ASSERT_TRUE(bundled);
    EXPECT_EQ(LegalManifest::current(), bundled);

    writeFile(LegalCorpusStore::updatedManifestPath(), manifestJson(entryJson(), R"("extra":1,)"));
    const std::optional<LegalManifest> updated = LegalManifest::current();
    ASSERT_TRUE(updated);
    ASSERT_EQ(updated->laws.size(), 1);
    EXPECT_EQ(updated->laws[0].lastModified, QStringLiteral("Mon, 01 Jan 2024"));

    QByteArray broken = entryJson();
    broken.replace(R"(,"sha256":"abc")", "");
    writeFile(LegalCorpusStore::updatedManifestPath(), manifestJson(broken));
    EXPECT_EQ(LegalManifest::current(), bundled);
    // An undecodable copy is passed over, not removed.
    EXPECT_TRUE(QFile::exists(LegalCorpusStore::updatedManifestPath()));
}

TEST(LegalManifest, BuiltInCopyListsTheLawsOfTheSpokenAliasesAndSgbBooks)
{
    const std::optional<LegalManifest> manifest = LegalManifest::bundled();
    ASSERT_TRUE(manifest);
    QStringList abbreviations;
    for (const LegalManifestEntry &entry : manifest->laws) {
        abbreviations.append(entry.abbr);
        EXPECT_TRUE(entry.source.startsWith(QStringLiteral("https://www.gesetze-im-internet.de/") + entry.slug
                                            + QStringLiteral("/xml.zip")))
            << entry.source.toStdString();
        const bool guardianship = QStringList{"BGB", "FamFG", "BtOG", "VBVG"}.contains(entry.abbr);
        EXPECT_EQ(entry.tier, guardianship ? 1 : 2) << entry.abbr.toStdString();
        EXPECT_EQ(entry.ranges().isEmpty(), !guardianship) << entry.abbr.toStdString();
    }
    EXPECT_EQ(abbreviations,
              (QStringList{"BGB",    "FamFG",  "BtOG",  "VBVG",   "WBVG",  "ZPO",    "InsO",    "SGG",   "VwVfG",
                           "WoGG",   "RBEG",   "AO",    "StGB",   "SGB I", "SGB II", "SGB III", "SGB IV", "SGB V",
                           "SGB VI", "SGB VII", "SGB VIII", "SGB IX", "SGB X", "SGB XI", "SGB XII", "SGB XIV"}));
    EXPECT_EQ(manifest->laws[0].ranges(), (QList<SectionRange>{{1814, 1881}}));
    EXPECT_EQ(manifest->laws[1].ranges(), (QList<SectionRange>{{271, 341}}));
}
