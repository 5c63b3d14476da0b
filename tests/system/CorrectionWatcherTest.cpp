#include "system/CorrectionWatcher.h"

#include "PermissionsFixture.h"
#include "platform/fakes/FakeClock.h"
#include "support/Fields.h"
#include "support/LogReader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

TEST(CorrectionWatcherSingleChange, FindsOneToThreeWordsReplacedByOne)
{
    const struct {
        const char *before;
        const char *after;
        std::optional<Correction> expected;
    } cases[] = {
        {"Herr Maier kommt morgen", "Herr Meier kommt morgen", Correction{{"Maier"}, "Meier"}},
        {"Herr Mai er kommt", "Herr Maier kommt", Correction{{"Mai", "er"}, "Maier"}},
        {"Frau Doktor Schulz", "Frau Dr. Schulz", Correction{{"Doktor"}, "Dr"}},
        {"das ist ein Test", "das Testlauf", Correction{{"ist", "ein", "Test"}, "Testlauf"}},
        {"am Anfang steht", "Beginn steht", Correction{{"am", "Anfang"}, "Beginn"}},
        {"„Maier“ sagt", "„Meier“ sagt", Correction{{"Maier"}, "Meier"}},
        // Not one correction:
        {"herr meier kommt", "herr Meier kommt", std::nullopt},          // case only
        {"Herr Meier, kommt", "Herr Meier; kommt", std::nullopt},        // punctuation only
        {"eins zwei drei vier fünf", "eins fünf", std::nullopt},         // four words into one
        {"Herr Maier kommt", "Herr Maier kommt heute sicher", std::nullopt}, // words added
        {"Herr Maier kommt", "Herr Meier geht", std::nullopt},           // two places
        {"Herr Maier kommt", "Herr – kommt", std::nullopt},              // replaced by punctuation
        {"Herr Maier kommt", "Herr Maier kommt", std::nullopt},
        {"", "Meier", std::nullopt},
        {"Maier", "", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.before) + " → " + c.after);
        EXPECT_EQ(CorrectionWatcher::singleChange(QString::fromUtf8(c.before), QString::fromUtf8(c.after)), c.expected);
    }
}

TEST(CorrectionWatcherSingleChange, WordsKeepPunctuationOnlyPiecesAsEmpty)
{
    EXPECT_EQ(CorrectionWatcher::words(QStringLiteral(" (Herr) – Maier! ")),
              (QStringList{QStringLiteral("Herr"), QString(), QStringLiteral("Maier")}));
}

class CorrectionWatcherTest : public ::testing::Test {
public:
    void SetUp() override
    {
        LogReader::clear();
        QObject::connect(&watcher, &CorrectionWatcher::suggested,
                         [this](const CorrectionSuggestion &s) { suggestions.push_back(s); });
    }

    void type(const QString &value) { Fields::setValue(*field, value); }

    QStringList learnLines() const { return LogReader::messages(QStringLiteral("learn")); }

    FakeAccessibility accessibility;
    PermissionsFixture permissions{&accessibility};
    FakeClock clock;
    CorrectionWatcher watcher{accessibility, permissions.manager(), clock};
    std::shared_ptr<FakeAccessibleElement> field = Fields::focus(accessibility, QStringLiteral("Notiz: Herr Maier kommt morgen"));
    std::vector<CorrectionSuggestion> suggestions;
};

TEST_F(CorrectionWatcherTest, ACorrectionSeenTwiceIsOfferedOnce)
{
    watcher.watch(QStringLiteral("Herr Maier kommt morgen"), QStringLiteral("Editor"));
    ASSERT_TRUE(watcher.isWatching());
    EXPECT_TRUE(watcher.isTimerActive());

    type(QStringLiteral("Notiz: Herr Meier kommt morgen"));
    watcher.tick();
    EXPECT_TRUE(suggestions.empty());
    EXPECT_EQ(learnLines().last(), QStringLiteral("Maier→Meier vorgemerkt, warte auf Bestätigung."));
    watcher.tick();
    ASSERT_EQ(suggestions.size(), 1u);
    EXPECT_EQ(suggestions[0].recognized, QStringLiteral("Maier"));
    EXPECT_EQ(suggestions[0].corrected, QStringLiteral("Meier"));
    EXPECT_EQ(suggestions[0].appName, QStringLiteral("Editor"));
    EXPECT_FALSE(suggestions[0].id.isNull());
    EXPECT_EQ(learnLines().last(), QStringLiteral("Korrektur erkannt: Maier→Meier"));

    watcher.tick();
    watcher.tick();
    EXPECT_EQ(suggestions.size(), 1u) << "a reported key is not offered again in this watch";
    EXPECT_TRUE(watcher.isWatching()) << "the watch goes on until its deadline";
}

TEST_F(CorrectionWatcherTest, RejectedChangesAreTracedAndClearThePending)
{
    const struct {
        const char *value;
        const char *trace;
    } cases[] = {
        {"Notiz: Herr Maier kommt übermorgen früh", "Änderung im Feld, aber keine Ein-Wort-Korrektur."},
        {"Wichtig: Herr Maier kommt morgen", "Notiz→Wichtig verworfen: stammt nicht aus dem Diktat."},
        {"Notiz: Herr Maier kommt X", "morgen→X verworfen: Ergebnis zu kurz."},
        // One letter with a combining accent is still one character.
        {"Notiz: Herr Maier kommt u\u0308", "morgen→u\u0308 verworfen: Ergebnis zu kurz."},
    };
    watcher.watch(QStringLiteral("Herr Maier kommt morgen"), QStringLiteral("Editor"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        type(QStringLiteral("Notiz: Herr Meier kommt morgen"));
        watcher.tick(); // pending Maier→Meier
        type(QString::fromUtf8(c.value));
        watcher.tick();
        EXPECT_EQ(learnLines().last(), QString::fromUtf8(c.trace));
        // The pending correction was dropped: seeing it again only notes it as pending.
        type(QStringLiteral("Notiz: Herr Meier kommt morgen"));
        watcher.tick();
        EXPECT_TRUE(learnLines().last().endsWith(QStringLiteral("vorgemerkt, warte auf Bestätigung.")));
        // Undone: back to the state right after the insertion.
        type(QStringLiteral("Notiz: Herr Maier kommt morgen"));
        watcher.tick();
    }
    EXPECT_TRUE(suggestions.empty());
}

TEST_F(CorrectionWatcherTest, WatchEndsAtTheDeadlineEvenWithAPendingCorrection)
{
    watcher.watch(QStringLiteral("Herr Maier kommt morgen"), QStringLiteral("Editor"));
    type(QStringLiteral("Notiz: Herr Meier kommt morgen"));
    watcher.tick();
    clock.advance(25s);
    watcher.tick();
    EXPECT_FALSE(watcher.isWatching());
    EXPECT_FALSE(watcher.isTimerActive());
    EXPECT_TRUE(suggestions.empty());
}

TEST_F(CorrectionWatcherTest, FieldThatGoesAwayOrGrowsTooLongEndsTheWatch)
{
    const struct {
        const char *name;
        std::function<void(FakeAccessibleElement &)> change;
    } cases[] = {
        {"text gone", [](FakeAccessibleElement &f) { Fields::removeValue(f); }},
        {"too long", [](FakeAccessibleElement &f) { Fields::setValue(f, QString(4001, QLatin1Char('a'))); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        type(QStringLiteral("Herr Maier kommt"));
        watcher.watch(QStringLiteral("Herr Maier kommt"), QStringLiteral("Editor"));
        ASSERT_TRUE(watcher.isWatching());
        c.change(*field);
        watcher.tick();
        EXPECT_FALSE(watcher.isWatching());
    }
}

TEST_F(CorrectionWatcherTest, WatchIsNotStartedWhereItCannotWork)
{
    const struct {
        const char *name;
        std::function<void(CorrectionWatcherTest &)> arrange;
        const char *inserted;
        std::optional<const char *> note;
    } cases[] = {
        {"one word", [](CorrectionWatcherTest &) {}, "Maier", std::nullopt},
        {"no trust", [](CorrectionWatcherTest &t) { t.permissions.setTrusted(false); }, "Herr Maier",
         "Keine Bedienungshilfen-Freigabe – keine Beobachtung."},
        {"no focus", [](CorrectionWatcherTest &t) { Fields::unfocus(t.accessibility); }, "Herr Maier",
         "Kein fokussiertes Feld gefunden – keine Beobachtung."},
        {"unreadable",
         [](CorrectionWatcherTest &t) { Fields::removeValue(*t.field); }, "Herr Maier",
         "Feldinhalt in Editor nicht lesbar (Rolle entry) – keine Beobachtung."},
        {"unreadable, no role",
         [](CorrectionWatcherTest &t) {
             t.field = t.accessibility.makeElement(QStringLiteral("bare"));
             t.accessibility.setFocus(t.field);
         }, "Herr Maier",
         "Feldinhalt in Editor nicht lesbar (Rolle unbekannt) – keine Beobachtung."},
        {"too long", [](CorrectionWatcherTest &t) { t.type(QString(4001, QLatin1Char('a'))); }, "Herr Maier",
         "Feldinhalt in Editor nicht lesbar (Rolle entry) – keine Beobachtung."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LogReader::clear();
        permissions.setTrusted(true);
        field = Fields::focus(accessibility, QStringLiteral("Herr Maier"));
        c.arrange(*this);
        watcher.watch(QString::fromUtf8(c.inserted), QStringLiteral("Editor"));
        EXPECT_FALSE(watcher.isWatching());
        EXPECT_FALSE(watcher.isTimerActive());
        if (c.note)
            EXPECT_EQ(learnLines(), QStringList{QString::fromUtf8(*c.note)});
        else
            EXPECT_TRUE(learnLines().isEmpty());
    }
}

TEST_F(CorrectionWatcherTest, FieldReadByRangeWhenItHasNoValue)
{
    const auto rangeOnly = [this](const QString &text) {
        field->text = text;
        field->wholeTextError = AccessibilityError::unsupported;
    };
    rangeOnly(QStringLiteral("Herr Maier kommt"));
    EXPECT_EQ(CorrectionWatcher::stringValue(accessibility, field), QStringLiteral("Herr Maier kommt"));

    const struct {
        qsizetype length;
        bool readable;
    } lengths[] = {{0, false}, {1, true}, {20000, true}, {20001, false}};
    for (const auto &c : lengths) {
        rangeOnly(QString(c.length, QLatin1Char('a')));
        EXPECT_EQ(CorrectionWatcher::stringByRange(accessibility, field).has_value(), c.readable) << c.length;
    }
    // Read by range but longer than a field worth watching.
    rangeOnly(QString(5000, QLatin1Char('a')));
    EXPECT_FALSE(CorrectionWatcher::stringValue(accessibility, field).has_value());
}

TEST_F(CorrectionWatcherTest, TheTimerReadsTheFieldOnItsOwn)
{
    watcher.watch(QStringLiteral("Herr Maier kommt morgen"), QStringLiteral("Editor"));
    type(QStringLiteral("Notiz: Herr Meier kommt morgen"));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !suggestions.empty(); }, 6s));
}

} // namespace
