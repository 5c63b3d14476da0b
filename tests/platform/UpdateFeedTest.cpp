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
    item.published = QDateTime(QDate(2026, 12, 1), QTime(9, 30, 15), Qt::UTC);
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
    EXPECT_EQ(items[0].published, written.published);
    EXPECT_EQ(items[0].signature, written.signature);
    EXPECT_EQ(UpdateFeed::signedStatement(items[0]), UpdateFeed::signedStatement(written));
}

// A "#" inside the fragment is written encoded: the address read back must still be the one read.
TEST(UpdateFeed, AnArchiveAddressReadsBackTheSameWhateverItsFragment)
{
    for (const char *address : {"https://marrowgate.de/q.tar.xz##teil", "https://marrowgate.de/q.tar.xz#a#b",
                                "https://marrowgate.de/q.tar.xz#%23", "https://marrowgate.de/q.tar.xz#",
                                "https://marrowgate.de/a%20b.tar.xz?x=1&amp;y=%C3%A4"}) {
        UpdateFeedItem written = publishedItem();
        QByteArray xml = UpdateFeed::itemXml(written);
        xml.replace(written.archive.toEncoded(), address);
        const auto first = UpdateFeed::parse(feed(xml));
        ASSERT_TRUE(std::holds_alternative<std::vector<UpdateFeedItem>>(first)) << address;
        const UpdateFeedItem read = std::get<std::vector<UpdateFeedItem>>(first).at(0);
        const auto again = UpdateFeed::parse(feed(UpdateFeed::itemXml(read)));
        ASSERT_TRUE(std::holds_alternative<std::vector<UpdateFeedItem>>(again)) << address;
        EXPECT_EQ(std::get<std::vector<UpdateFeedItem>>(again).at(0).archive, read.archive) << address;
    }
}

TEST(UpdateFeed, APublicationTimeIsReadOnlyInItsOneForm)
{
    struct Case {
        const char *text;
        QDateTime expected;
    };
    const Case cases[] = {
        {"2026-12-01T09:30:15Z", QDateTime(QDate(2026, 12, 1), QTime(9, 30, 15), Qt::UTC)},
        {"2026-03-29T02:30:00Z", QDateTime(QDate(2026, 3, 29), QTime(2, 30), Qt::UTC)}, // a gap of local summer time
        {"2026-12-01T24:00:00Z", {}},
        {"2026-02-30T09:30:00Z", {}},
        {"2026-12-01T09:30:15+01:00", {}},
        {"2026-12-01T09:30:15", {}},
        {"2026-12-01 09:30:15Z", {}},
        {"1764581415", {}},
        {"", {}},
    };
    for (const Case &c : cases) {
        const QDateTime read = UpdateFeed::readPublication(QString::fromLatin1(c.text));
        EXPECT_EQ(read, c.expected) << c.text;
        if (c.expected.isValid()) {
            EXPECT_EQ(UpdateFeed::publicationText(read), QString::fromLatin1(c.text));
        }
    }
}

// A forged item beside the genuine one, with a higher build, must not hide it.
TEST(UpdateFeed, TheNewestAcceptedItemIsChosenAndItsTimeIsTheFeeds)
{
    const auto at = [](int day) { return QDateTime(QDate(2026, 12, day), QTime(12, 0), Qt::UTC); };
    auto make = [](const char *version, const char *build, const QDateTime &published, bool genuine) {
        UpdateFeedItem item = publishedItem();
        item.item.version = QString::fromLatin1(version);
        item.item.buildNumber = QString::fromLatin1(build);
        item.published = published;
        item.signature = QByteArray(64, genuine ? 'g' : 'f');
        return item;
    };
    const UpdateFeed::Accepted genuine = [](const UpdateFeedItem &item) { return item.signature == QByteArray(64, 'g'); };
    struct Case {
        const char *what;
        std::vector<UpdateFeedItem> items;
        std::optional<QString> chosen;
        QDateTime latest;
    };
    const std::vector<Case> cases{
        {"a forged duplicate of a higher build",
         {make("1.3", "13", at(1), true), make("1.4", "14", at(2), true), make("1.4", "99", at(9), false)}, QStringLiteral("1.4"), at(2)},
        {"a forged item of a higher version", {make("9.9", "99", at(9), false), make("1.4", "14", at(2), true)}, QStringLiteral("1.4"), at(2)},
        {"only forged items", {make("1.4", "14", at(2), false)}, std::nullopt, {}},
        {"the newest time on an older build", {make("1.3", "13", at(5), true), make("1.4", "14", at(2), true)}, QStringLiteral("1.4"), at(5)},
        {"nothing above the running build", {make("1.0", "10", at(3), true)}, std::nullopt, at(3)},
    };
    for (const Case &c : cases) {
        const auto chosen = UpdateFeed::newest(c.items, 10, genuine);
        EXPECT_EQ(chosen ? std::optional(chosen->item.version) : std::nullopt, c.chosen) << c.what;
        EXPECT_EQ(UpdateFeed::latestPublication(c.items, genuine), c.latest) << c.what;
    }
}

// Freeze protection: a feed older than one already read may be a replay that hides a newer version.
TEST(UpdateFeed, AFeedOlderThanTheNewestOneReadIsRefused)
{
    const QDateTime seen(QDate(2026, 12, 1), QTime(9, 30), Qt::UTC);
    struct Case {
        const char *what;
        QDateTime latest;
        QDateTime seen;
        QString reason;
    };
    const std::vector<Case> cases{
        {"nothing read before", seen.addDays(-30), {}, {}},
        {"nothing signed, nothing read before", {}, {}, {}},
        {"the same feed again", seen, seen, {}},
        {"a newer feed", seen.addSecs(1), seen, {}},
        {"an older feed", seen.addSecs(-60), seen,
         QStringLiteral("Die Liste der Fassungen vom 01.12.2026, 09:29 UTC ist älter als die zuletzt gelesene vom "
                        "01.12.2026, 09:30 UTC; sie könnte eine neuere Fassung verbergen und wird nicht verwendet.")},
        {"a feed without a signed item", {}, seen,
         QStringLiteral("Die Liste der Fassungen enthält keine gültig signierte Fassung, obwohl schon eine Liste vom "
                        "01.12.2026, 09:30 UTC gelesen wurde; sie wird nicht verwendet.")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UpdateFeed::freshness(c.latest, c.seen).reason(), c.reason) << c.what;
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
        {"publication time", [](UpdateFeedItem &i) { i.published = i.published.addSecs(-1); }, true},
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
