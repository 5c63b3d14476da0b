#include "support/TestSupport.h"

#include "platform/core/UpdateFeed.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

QByteArray feed(const QByteArray &items)
{
    return "<?xml version=\"1.0\"?>\n<rss version=\"2.0\" xmlns:quillmar=\"" + UpdateFeed::feedNamespace.toUtf8()
           + "\"><channel><title>Quillmar</title>" + items + "</channel></rss>";
}

QByteArray item(const char *version, const char *build, const char *length = "100", const char *extra = "")
{
    return QByteArray("<item><quillmar:version>") + version + "</quillmar:version><quillmar:build>" + build
           + "</quillmar:build>" + extra + "<enclosure url=\"https://marrowgate.de/q-" + version + ".tar.xz\" length=\""
           + length + "\" quillmar:sha256=\"" + QByteArray(32, 'h').toHex() + "\" quillmar:signature=\""
           + QByteArray(64, 's').toBase64() + "\"/></item>";
}

TEST(UpdateFeed, ReadsTheItemsAndPicksTheNewestBuildAboveTheRunningOne)
{
    const auto parsed = UpdateFeed::parse(feed(
        item("1.3", "13") + item("1.5", "15", "100", "<quillmar:displayVersion>1.5 Sommer</quillmar:displayVersion>"
                                                      "<description><![CDATA[<p>Neu</p>]]></description>")
        + item("1.4", "14") + item("kaputt", "x") + item("ohne", "16", "0")));
    ASSERT_TRUE(std::holds_alternative<std::vector<UpdateFeedItem>>(parsed));
    const auto &items = std::get<std::vector<UpdateFeedItem>>(parsed);
    ASSERT_EQ(items.size(), 3u) << "items without a numeric build or a length are left out";
    EXPECT_EQ(items[1].item.displayVersion, QStringLiteral("1.5 Sommer"));
    EXPECT_EQ(items[1].item.description, QStringLiteral("<p>Neu</p>"));
    EXPECT_EQ(items[1].length, 100u);
    EXPECT_EQ(items[1].sha256, QByteArray(32, 'h'));
    EXPECT_EQ(items[1].signature, QByteArray(64, 's'));
    EXPECT_EQ(items[0].item.displayVersion, QStringLiteral("1.3")) << "the version stands in for a missing display version";

    struct Case {
        qint64 running;
        std::optional<QString> expected;
    };
    for (const Case &c : std::vector<Case>{{10, QStringLiteral("1.5")}, {14, QStringLiteral("1.5")}, {15, std::nullopt}, {99, std::nullopt}}) {
        const auto newest = UpdateFeed::newest(items, c.running);
        EXPECT_EQ(newest ? std::optional(newest->item.version) : std::nullopt, c.expected) << c.running;
    }
}

TEST(UpdateFeed, RefusesWhatIsNoFeedOrCouldExpandEntities)
{
    struct Case {
        const char *name;
        QByteArray xml;
        const char *reason;
    };
    const std::vector<Case> cases{
        {"document type with entities",
         "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;\">]><rss><channel>&b;</channel></rss>",
         "sie enthält eine Dokumenttyp-Angabe."},
        {"external entity", "<?xml version=\"1.0\"?><!DOCTYPE rss SYSTEM \"file:///etc/passwd\"><rss/>",
         "sie enthält eine Dokumenttyp-Angabe."},
        {"not RSS", "<html><body/></html>", "sie ist kein RSS-Feed."},
        {"empty", "", "sie ist leer."},
        {"too large", feed(QByteArray(UpdateFeed::maximumBytes, ' ')), "sie ist zu groß."},
    };
    for (const Case &c : cases) {
        const auto parsed = UpdateFeed::parse(c.xml);
        ASSERT_TRUE(std::holds_alternative<QString>(parsed)) << c.name;
        EXPECT_EQ(std::get<QString>(parsed), QStringLiteral("Die Liste der Fassungen ist nicht lesbar: ") + QString::fromUtf8(c.reason))
            << c.name;
    }
    EXPECT_TRUE(std::holds_alternative<QString>(UpdateFeed::parse(feed("<item>")))) << "malformed";
}

UpdateFeedItem publishedItem()
{
    UpdateFeedItem item;
    item.item = {QStringLiteral("1.4.0"), QStringLiteral("42"), QStringLiteral("1.4"), QStringLiteral("<p>A &amp; B</p>")};
    item.archive = QUrl(QStringLiteral("https://marrowgate.de/quillmar/quillmar-1.4.0.tar.xz"));
    item.length = 123456;
    item.sha256 = QByteArray(32, '\x05');
    item.signature = QByteArray(64, '\x07');
    return item;
}

TEST(UpdateFeed, AnItemWrittenForThePublisherReadsBackTheSame)
{
    const UpdateFeedItem written = publishedItem();
    const auto parsed = UpdateFeed::parse(feed(UpdateFeed::itemXml(written)));
    ASSERT_TRUE(std::holds_alternative<std::vector<UpdateFeedItem>>(parsed));
    const auto &items = std::get<std::vector<UpdateFeedItem>>(parsed);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].item.version, written.item.version);
    EXPECT_EQ(items[0].item.buildNumber, written.item.buildNumber);
    EXPECT_EQ(items[0].item.displayVersion, written.item.displayVersion);
    EXPECT_EQ(items[0].item.description, written.item.description);
    EXPECT_EQ(items[0].archive, written.archive);
    EXPECT_EQ(items[0].length, written.length);
    EXPECT_EQ(items[0].sha256, written.sha256);
    EXPECT_EQ(items[0].signature, written.signature);
    EXPECT_EQ(UpdateFeed::signedStatement(items[0]), UpdateFeed::signedStatement(written));
}

// A signature of the archive alone let an old archive be offered as a newer build: what decides
// is signed. A feed of the earlier format has no item signature at all.
TEST(UpdateFeed, TheSignedStatementNamesEveryFieldThatDecides)
{
    const UpdateFeedItem base = publishedItem();
    struct Case {
        const char *field;
        std::function<void(UpdateFeedItem &)> change;
        bool decides;
    };
    const Case cases[] = {
        {"version", [](UpdateFeedItem &i) { i.item.version = QStringLiteral("0.0.9"); }, true},
        {"build", [](UpdateFeedItem &i) { i.item.buildNumber = QStringLiteral("99999"); }, true},
        {"length", [](UpdateFeedItem &i) { i.length += 1; }, true},
        {"hash", [](UpdateFeedItem &i) { i.sha256[0] = '\x02'; }, true},
        {"display version", [](UpdateFeedItem &i) { i.item.displayVersion = QStringLiteral("anders"); }, false},
        {"notes", [](UpdateFeedItem &i) { i.item.description = QStringLiteral("anders"); }, false},
    };
    for (const Case &c : cases) {
        UpdateFeedItem changed = base;
        c.change(changed);
        EXPECT_EQ(UpdateFeed::signedStatement(changed) != UpdateFeed::signedStatement(base), c.decides) << c.field;
    }

    const QByteArray oldFormat = "<item><quillmar:version>1.5</quillmar:version><quillmar:build>15</quillmar:build>"
                                 "<enclosure url=\"https://marrowgate.de/q.tar.xz\" length=\"100\" quillmar:edSignature=\""
                                 + QByteArray(64, 's').toBase64() + "\"/></item>";
    const auto parsed = UpdateFeed::parse(feed(oldFormat));
    ASSERT_TRUE(std::holds_alternative<std::vector<UpdateFeedItem>>(parsed));
    const auto &items = std::get<std::vector<UpdateFeedItem>>(parsed);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].signature.isEmpty()) << "read as unsigned";
}

TEST(UpdateFeed, OnlyAHigherVersionNumberIsNewer)
{
    struct Case {
        const char *candidate;
        const char *running;
        bool newer;
    };
    const Case cases[] = {
        {"1.4", "1.0", true},      {"1.10", "1.9", true},    {"1.0", "1.0", false},  {"1.0.0", "1.0", false},
        {"0.0.9", "1.0", false},   {"2.0-beta", "1.9", true}, {"neu", "1.0", false}, {"1.1", "eigene", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UpdateFeed::isNewer(QString::fromLatin1(c.candidate), QString::fromLatin1(c.running)), c.newer)
            << c.candidate << " over " << c.running;
}

} // namespace
