#include "speech/VocabularyProvider.h"

#include "TranscriberTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtConcurrent>

using namespace TranscriberTest;

namespace {

const QString kLoaded = QStringLiteral("[vocab] Fachwortschatz geladen: ");
const QString kMissing = QStringLiteral("[vocab] LegalVocabulary.json fehlt oder ist unlesbar.");

QJsonObject vocabulary(const QStringList &contextual, int total = 3, int contextualCount = 2)
{
    return QJsonObject{
        {QStringLiteral("generated"), QStringLiteral("für den Test")},
        {QStringLiteral("total"), total},
        {QStringLiteral("priorityCount"), 1},
        {QStringLiteral("contextualCount"), contextualCount},
        {QStringLiteral("terms"), QJsonArray::fromStringList({QStringLiteral("Betreuungsgericht"), QStringLiteral("Vorsorgevollmacht"),
                                                              QStringLiteral("Aufgabenkreis")})},
        {QStringLiteral("contextual"), QJsonArray::fromStringList(contextual)},
    };
}

int countLines(const QString &start)
{
    int count = 0;
    for (const QString &line : logLines())
        count += line.contains(start) ? 1 : 0;
    return count;
}

class VocabularyProviderTest : public ::testing::Test {
protected:
    void SetUp() override { clearLog(); }

    QString write(const QByteArray &content)
    {
        const QString path = TestSupport::homeFolder() + QStringLiteral("/vocab-%1.json").arg(++m_files);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    QString write(const QJsonObject &object) { return write(QJsonDocument(object).toJson()); }

private:
    int m_files = 0;
};

} // namespace

TEST_F(VocabularyProviderTest, MergesUserTermsFirstThenLegalTermsWithoutCaseDuplicates)
{
    const QString path = write(vocabulary({QStringLiteral("Betreuungsgericht"), QStringLiteral("frau özdemir"),
                                           QStringLiteral("Vorsorgevollmacht"), QStringLiteral("VORSORGEVOLLMACHT"),
                                           QStringLiteral(" Aufgabenkreis ")}));
    struct Case {
        const char *name;
        QStringList user;
        int limit;
        QStringList expected;
    };
    const Case cases[] = {
        {"trimmed user term, its lower-case twin dropped, then legal terms",
         {QStringLiteral("  Frau Özdemir "), QStringLiteral("frau özdemir"), QStringLiteral("Herr Lindqvist")},
         250,
         {QStringLiteral("Frau Özdemir"), QStringLiteral("Herr Lindqvist"), QStringLiteral("Betreuungsgericht"),
          QStringLiteral("Vorsorgevollmacht"), QStringLiteral(" Aufgabenkreis ")}},
        {"legal term the user has in other capitals is left out",
         {QStringLiteral("betreuungsgericht")},
         250,
         {QStringLiteral("betreuungsgericht"), QStringLiteral("frau özdemir"), QStringLiteral("Vorsorgevollmacht"),
          QStringLiteral(" Aufgabenkreis ")}},
        {"blank user terms are ignored",
         {QStringLiteral("   "), QStringLiteral("\n\t"), QString()},
         2,
         {QStringLiteral("Betreuungsgericht"), QStringLiteral("frau özdemir")}},
        {"the limit cuts legal terms", {QStringLiteral("Amtsgericht")}, 3,
         {QStringLiteral("Amtsgericht"), QStringLiteral("Betreuungsgericht"), QStringLiteral("frau özdemir")}},
        {"composed and decomposed umlauts are one term", {QStringLiteral("Frau O\u0308zdemir")}, 2,
         {QStringLiteral("Frau O\u0308zdemir"), QStringLiteral("Betreuungsgericht")}},
        {"a limit below 1 gives nothing", {QStringLiteral("Amtsgericht")}, 0, {}},
    };
    VocabularyProvider provider(path);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(provider.contextualStrings(c.user, c.limit), c.expected);
    }
}

TEST_F(VocabularyProviderTest, UserTermsFillingTheLimitNeverLoadTheFile)
{
    VocabularyProvider provider(write(vocabulary({QStringLiteral("Betreuungsgericht")})));
    const QStringList user{QStringLiteral("Amtsgericht"), QStringLiteral("Jobcenter"), QStringLiteral("Pflegekasse")};
    EXPECT_EQ(provider.contextualStrings(user, 2), user.mid(0, 2));
    EXPECT_EQ(countLines(kLoaded), 0);
    EXPECT_EQ(provider.contextualStrings(user, 4).size(), 4);
    EXPECT_EQ(countLines(kLoaded), 1);
}

TEST_F(VocabularyProviderTest, CountsAreTakenFromTheFileAsTheyStand)
{
    // total does not match the length of terms: it is still reported.
    VocabularyProvider provider(write(vocabulary({QStringLiteral("Betreuungsgericht")}, 5000, 1200)));
    EXPECT_EQ(provider.totalTerms(), 5000);
    EXPECT_EQ(provider.contextualCandidates(), 1200);
    const QStringList lines = logLinesEndingWith(QStringLiteral("Begriffe, 1200 für die Erkennung geeignet."));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.front().contains(QStringLiteral("[vocab] Fachwortschatz geladen: 5000 Begriffe, 1200 für die Erkennung geeignet.")));
}

TEST_F(VocabularyProviderTest, UnusableFileMeansNoLegalTermsLoggedOnce)
{
    QJsonObject missingKey = vocabulary({QStringLiteral("A")});
    missingKey.remove(QStringLiteral("priorityCount"));
    QJsonObject wrongType = vocabulary({QStringLiteral("A")});
    wrongType.insert(QStringLiteral("total"), QStringLiteral("176"));
    QJsonObject fractional = vocabulary({QStringLiteral("A")});
    fractional.insert(QStringLiteral("contextualCount"), 2.5);
    QJsonObject notAllStrings = vocabulary({QStringLiteral("A")});
    notAllStrings.insert(QStringLiteral("contextual"), QJsonArray{QStringLiteral("A"), 7});
    QJsonObject extraKey = vocabulary({QStringLiteral("Betreuungsgericht")});
    extraKey.insert(QStringLiteral("comment"), QStringLiteral("ignored"));

    struct Case {
        const char *name;
        QString path;
        bool usable;
    };
    const Case cases[] = {
        {"missing file", TestSupport::homeFolder() + QStringLiteral("/nothing-here.json"), false},
        {"not JSON", write(QByteArrayLiteral("{ kein json")), false},
        {"an array, not an object", write(QByteArrayLiteral("[1, 2]")), false},
        {"a key missing", write(missingKey), false},
        {"count as a string", write(wrongType), false},
        {"count with a fraction", write(fractional), false},
        {"a hint that is no string", write(notAllStrings), false},
        {"other keys are ignored", write(extraKey), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearLog();
        VocabularyProvider provider(c.path);
        const QStringList user{QStringLiteral("Frau Özdemir")};
        if (c.usable) {
            EXPECT_EQ(provider.totalTerms(), 3);
            EXPECT_EQ(provider.contextualStrings(user, 10), QStringList({QStringLiteral("Frau Özdemir"), QStringLiteral("Betreuungsgericht")}));
            EXPECT_EQ(countLines(kMissing), 0);
        } else {
            EXPECT_EQ(provider.totalTerms(), 0);
            EXPECT_EQ(provider.contextualCandidates(), 0);
            EXPECT_EQ(provider.contextualStrings(user, 10), user);
            EXPECT_EQ(provider.contextualStrings(user, 10), user);
            // Not retried, not logged again.
            EXPECT_EQ(countLines(kMissing), 1);
        }
    }
}

TEST_F(VocabularyProviderTest, BuiltInVocabularyLoadsWithConsistentCounts)
{
    VocabularyProvider provider;
    provider.preload();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return countLines(kLoaded) == 1; }));
    QFile resource(VocabularyProvider::defaultResourcePath());
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    const auto file = VocabularyFile::decode(resource.readAll());
    ASSERT_TRUE(file);
    EXPECT_EQ(provider.totalTerms(), file->terms.size());
    EXPECT_EQ(provider.contextualCandidates(), file->contextual.size());
    EXPECT_GT(file->priorityCount, 0);
    // Hints the recognizer gets are the legal list's own, none twice in any capitals.
    const QStringList hints = provider.contextualStrings({}, 1000);
    EXPECT_EQ(hints.size(), file->contextual.size());
    EXPECT_TRUE(hints.contains(QStringLiteral("Betreuungsgericht")));
    // The load happened once, in the background.
    EXPECT_EQ(countLines(kLoaded), 1);
}

TEST_F(VocabularyProviderTest, FirstUsesFromSeveralThreadsAgree)
{
    VocabularyProvider provider(write(vocabulary({QStringLiteral("Betreuungsgericht"), QStringLiteral("Vorsorgevollmacht")})));
    QList<QFuture<QStringList>> uses;
    for (int i = 0; i < 8; ++i)
        uses << QtConcurrent::run([&provider] { return provider.contextualStrings({QStringLiteral("Frau Özdemir")}, 250); });
    for (auto &use : uses)
        EXPECT_EQ(use.result(), QStringList({QStringLiteral("Frau Özdemir"), QStringLiteral("Betreuungsgericht"),
                                             QStringLiteral("Vorsorgevollmacht")}));
    EXPECT_EQ(provider.totalTerms(), 3);
}

TEST_F(VocabularyProviderTest, SharedInstanceServesTheBuiltInList)
{
    EXPECT_EQ(&VocabularyProvider::shared(), &VocabularyProvider::shared());
    EXPECT_GT(VocabularyProvider::shared().totalTerms(), 0);
}
