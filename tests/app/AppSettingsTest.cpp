#include "app/AppSettings.h"
#include "app/MarrowHintSchedule.h"
#include "app/Notifier.h"
#include "platform/core/SettingsDomain.h"
#include "platform/core/SettingsDomainIni.h"

#include "platform/fakes/FakeNotifications.h"
#include "platform/fakes/MemorySettingsDomain.h"
#include "support/LogReader.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>
#include <limits>
#include <vector>

namespace {

QVariantMap snapshot(const SettingsDomain &d)
{
    QVariantMap out;
    for (const QString &key : d.keys())
        out.insert(key, d.value(key));
    return out;
}

QDateTime at(int day, int hour = 9, int minute = 0, int second = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute, second));
}

constexpr double kDay = 86'400.0;

} // namespace

TEST(AppSettings, EmptyDomainGivesEveryDefaultAndConstructionWritesNothing)
{
    MemorySettingsDomain domain;
    AppSettings s(domain);

    EXPECT_EQ(s.hotkey(), HotkeyConfig::defaultConfig());
    EXPECT_EQ(s.hotkey().modifier, ModifierKey::altGr);
    EXPECT_EQ(s.language(), DictationLanguage::german);
    EXPECT_EQ(s.writingStyle(), WritingStyle::aktenstil);
    EXPECT_EQ(s.appProfiles(), AppProfile::builtIn());
    EXPECT_EQ(s.engine(), TranscriptionEngine::pocketSphinx);
    EXPECT_FALSE(s.inputDeviceUID().has_value());
    EXPECT_EQ(s.maxDictationMinutes(), 15);
    EXPECT_EQ(s.cleanupMode(), CleanupMode::rules);
    EXPECT_TRUE(s.userDictionary().isEmpty());
    EXPECT_EQ(s.contextualLimit(), 250);
    EXPECT_EQ(s.textBlocks(), TextBlock::builtIn());
    EXPECT_EQ(s.historyRetentionDays(), 30);
    EXPECT_FALSE(s.lawsLastChecked().has_value());
    EXPECT_FALSE(s.installedAt().has_value());
    EXPECT_FALSE(s.marrowHintLastShown().has_value());
    EXPECT_EQ(s.marrowHintDismissals(), 0);

    const struct {
        const char *name;
        const Published<bool> &property;
        bool expected;
    } flags[] = {
        {"hotkeyReadsInputDevices", s.hotkeyReadsInputDevices, false},
        {"contextAwareStyle", s.contextAwareStyle, true},
        {"onDeviceRecognitionOnly", s.onDeviceRecognitionOnly, true},
        {"playStartSound", s.playStartSound, true},
        {"playStopSound", s.playStopSound, true},
        {"showLevelMeter", s.showLevelMeter, true},
        {"hasCompletedOnboarding", s.hasCompletedOnboarding, false},
        {"hasChosenCleanupMode", s.hasChosenCleanupMode, false},
        {"legalVocabularyEnabled", s.legalVocabularyEnabled, true},
        {"dictationCommandsEnabled", s.dictationCommandsEnabled, true},
        {"historyEnabled", s.historyEnabled, true},
        {"historyKeepAudio", s.historyKeepAudio, false},
        {"learnFromCorrections", s.learnFromCorrections, false},
        {"checkForUpdatesAtLaunch", s.checkForUpdatesAtLaunch, true},
        {"updateLawsAutomatically", s.updateLawsAutomatically, true},
        {"marrowLinkOpened", s.marrowLinkOpened, false},
    };
    for (const auto &f : flags)
        EXPECT_EQ(f.property(), f.expected) << f.name;

    EXPECT_TRUE(domain.keys().isEmpty()) << domain.keys().join(u',').toStdString();
}

// What one stored state of the domain makes of one setting.
TEST(AppSettings, ReadingRulesAndLegacyFallbacks)
{
    using Fill = std::function<void(SettingsDomain &)>;
    using Check = std::function<bool(const AppSettings &)>;
    const auto text = [](const char *key, const char *value) -> Fill {
        return [=](SettingsDomain &d) { d.setString(QString::fromUtf8(key), QString::fromUtf8(value)); };
    };
    const auto both = [](Fill a, Fill b) -> Fill {
        return [=](SettingsDomain &d) {
            a(d);
            b(d);
        };
    };
    const struct {
        const char *name;
        Fill fill;
        Check check;
    } cases[] = {
        {"style not a raw value, formality casual", both(text("writingStyle", "Brief"), text("formality", "casual")),
         [](const AppSettings &s) { return s.writingStyle() == WritingStyle::locker; }},
        {"style brief wins over formality", both(text("writingStyle", "brief"), text("formality", "casual")),
         [](const AppSettings &s) { return s.writingStyle() == WritingStyle::brief; }},
        {"style absent, formality formal", text("formality", "formal"),
         [](const AppSettings &s) { return s.writingStyle() == WritingStyle::aktenstil; }},
        {"style of another type falls back to formality",
         both([](SettingsDomain &d) { d.setInteger(QStringLiteral("writingStyle"), 2); }, text("formality", "casual")),
         [](const AppSettings &s) { return s.writingStyle() == WritingStyle::locker; }},
        {"legacy sounds off, no sound keys", [](SettingsDomain &d) { d.setBool(QStringLiteral("playFeedbackSounds"), false); },
         [](const AppSettings &s) { return !s.playStartSound() && !s.playStopSound(); }},
        {"legacy sounds off, stop sound on",
         [](SettingsDomain &d) {
             d.setBool(QStringLiteral("playFeedbackSounds"), false);
             d.setBool(QStringLiteral("playStopSound"), true);
         },
         [](const AppSettings &s) { return !s.playStartSound() && s.playStopSound(); }},
        {"engine appleSpeech", text("transcriptionEngine", "appleSpeech"),
         [](const AppSettings &s) { return s.engine() == TranscriptionEngine::pocketSphinx; }},
        {"engine in other capitals", text("transcriptionEngine", "SpeechAnalyzer"),
         [](const AppSettings &s) { return s.engine() == TranscriptionEngine::pocketSphinx; }},
        {"engine speechAnalyzer", text("transcriptionEngine", "speechAnalyzer"),
         [](const AppSettings &s) { return s.engine() == TranscriptionEngine::speechAnalyzer; }},
        {"language in lower case", text("dictationLanguage", "de-de"),
         [](const AppSettings &s) { return s.language() == DictationLanguage::german; }},
        {"language en-US", text("dictationLanguage", "en-US"),
         [](const AppSettings &s) { return s.language() == DictationLanguage::english; }},
        {"language system", text("dictationLanguage", "system"),
         [](const AppSettings &s) { return s.language() == DictationLanguage::system; }},
        {"cleanup local", text("cleanupMode", "local"),
         [](const AppSettings &s) { return s.cleanupMode() == CleanupMode::local; }},
        {"cleanup unknown", text("cleanupMode", "Rules"),
         [](const AppSettings &s) { return s.cleanupMode() == CleanupMode::rules; }},
        {"zero and negative integers stay",
         [](SettingsDomain &d) {
             d.setInteger(QStringLiteral("maxDictationMinutes"), 0);
             d.setInteger(QStringLiteral("contextualLimit"), -4);
             d.setInteger(QStringLiteral("historyRetentionDays"), -1);
         },
         [](const AppSettings &s) {
             return s.maxDictationMinutes() == 0 && s.contextualLimit() == -4 && s.historyRetentionDays() == -1;
         }},
        {"integer stored as plain text is read", text("maxDictationMinutes", "20"),
         [](const AppSettings &s) { return s.maxDictationMinutes() == 20; }},
        {"integer stored as other text counts as absent", text("maxDictationMinutes", "zwanzig"),
         [](const AppSettings &s) { return s.maxDictationMinutes() == 15; }},
        {"boolean stored as integer counts as absent",
         [](SettingsDomain &d) { d.setInteger(QStringLiteral("showLevelMeter"), 0); },
         [](const AppSettings &s) { return s.showLevelMeter(); }},
        {"boolean stored as plain text is read", text("historyEnabled", "false"),
         [](const AppSettings &s) { return !s.historyEnabled(); }},
        {"boolean stored as other text counts as absent", text("historyEnabled", "nein"),
         [](const AppSettings &s) { return s.historyEnabled(); }},
        {"hotkey of another type", text("hotkeyConfig", "{\"mode\":\"holdCombo\"}"),
         [](const AppSettings &s) { return s.hotkey() == HotkeyConfig::defaultConfig(); }},
        {"the earlier default, never chosen, reads as today's",
         [](SettingsDomain &d) {
             d.setData(QStringLiteral("hotkeyConfig"),
                       R"({"mode":"holdModifier","modifier":"rightOption","combo":"optionSpace"})");
         },
         [](const AppSettings &s) { return s.hotkey() == HotkeyConfig::defaultConfig(); }},
        {"hotkey that does not decode",
         [](SettingsDomain &d) { d.setData(QStringLiteral("hotkeyConfig"), "{\"mode\":\"holdCombo\"}"); },
         [](const AppSettings &s) { return s.hotkey() == HotkeyConfig::defaultConfig(); }},
        {"stored empty profile list stays empty",
         [](SettingsDomain &d) { d.setData(QStringLiteral("appProfiles"), "[]"); },
         [](const AppSettings &s) { return s.appProfiles().isEmpty(); }},
        {"text blocks that do not decode give the built-in ones",
         [](SettingsDomain &d) { d.setData(QStringLiteral("textBlocks"), "[{\"name\":\"x\"}]"); },
         [](const AppSettings &s) { return s.textBlocks() == TextBlock::builtIn(); }},
        {"dictionary of another type is empty", text("userDictionary", "Anhörung"),
         [](const AppSettings &s) { return s.userDictionary().isEmpty(); }},
        {"date of another type is no date", text("installedAt", "2026-03-05T09:00:00Z"),
         [](const AppSettings &s) { return !s.installedAt().has_value(); }},
        {"device id", text("inputDeviceUID", "alsa_input.usb"),
         [](const AppSettings &s) { return s.inputDeviceUID() == QStringLiteral("alsa_input.usb"); }},
    };
    for (const auto &c : cases) {
        MemorySettingsDomain domain;
        c.fill(domain);
        AppSettings s(domain);
        EXPECT_TRUE(c.check(s)) << c.name;
    }
}

// A value of the wrong type falls back on its own; no other stored value is replaced by a default,
// neither at construction nor when another setting is assigned.
TEST(AppSettings, UnreadableValueNeverOverwritesStoredValues)
{
    MemorySettingsDomain domain;
    domain.setData(QStringLiteral("hotkeyConfig"), "kaputt");
    domain.setString(QStringLiteral("maxDictationMinutes"), QStringLiteral("zwölf"));
    domain.setData(QStringLiteral("appProfiles"), "[{\"bundleIdentifier\":1}]");
    domain.setString(QStringLiteral("writingStyle"), QStringLiteral("förmlich"));
    domain.setInteger(QStringLiteral("historyRetentionDays"), 90);
    const QVariantMap before = snapshot(domain);

    AppSettings s(domain);
    EXPECT_EQ(s.hotkey(), HotkeyConfig::defaultConfig());
    EXPECT_EQ(s.maxDictationMinutes(), 15);
    EXPECT_EQ(s.historyRetentionDays(), 90);
    EXPECT_EQ(snapshot(domain), before);

    s.language = DictationLanguage::english;
    QVariantMap expected = before;
    expected.insert(QStringLiteral("dictationLanguage"), QStringLiteral("en-US"));
    EXPECT_EQ(snapshot(domain), expected);
}

// A user who edits the file writes values without their type tag. Where the key's type is known,
// plain true, false and numbers are that value; anything else is said in the log with its key
// (never its value) and the default holds.
TEST(AppSettings, ValuesWrittenByHandAreReadAndUnreadableOnesAreLogged)
{
    const QString path = TestSupport::homeFolder() + QStringLiteral("/.config/settings-by-hand.conf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[General]\n"
               "updateLawsAutomatically=false\n"
               "checkForUpdatesAtLaunch = FALSE\n"
               "historyKeepAudio=True\n"
               "hasCompletedOnboarding=true\n"
               "maxDictationMinutes=20\n"
               "contextualLimit= 120 \n"
               "marrowHintDismissals=2\n"
               "dictationLanguage=en-US\n"
               "inputDeviceUID=alsa_input.usb\n"
               "showLevelMeter=nein\n"
               "historyRetentionDays=zwölf Tage\n"
               "lawsLastChecked=gestern\n"
               "cleanupMode=Regeln\n"
               "learnFromCorrections=bool:vielleicht\n");
    file.close();
    LogReader::clear();

    SettingsDomainIni domain(path);
    const AppSettings s(domain);
    EXPECT_FALSE(s.updateLawsAutomatically()) << "the user turned the law portal off";
    EXPECT_FALSE(s.checkForUpdatesAtLaunch());
    EXPECT_TRUE(s.historyKeepAudio());
    EXPECT_TRUE(s.hasCompletedOnboarding());
    EXPECT_EQ(s.maxDictationMinutes(), 20);
    EXPECT_EQ(s.contextualLimit(), 120);
    EXPECT_EQ(s.marrowHintDismissals(), 2);
    EXPECT_EQ(s.language(), DictationLanguage::english);
    EXPECT_EQ(s.inputDeviceUID(), QStringLiteral("alsa_input.usb"));

    EXPECT_TRUE(s.showLevelMeter());
    EXPECT_EQ(s.historyRetentionDays(), 30);
    EXPECT_FALSE(s.lawsLastChecked().has_value());
    EXPECT_EQ(s.cleanupMode(), CleanupMode::rules);
    EXPECT_FALSE(s.learnFromCorrections());
    const auto unreadable = [](const char *key, const char *expected) {
        return QStringLiteral("Einstellung „%1“ nicht lesbar (erwartet: %2) – es gilt der Standardwert.")
            .arg(QString::fromUtf8(key), QString::fromUtf8(expected));
    };
    EXPECT_EQ(LogReader::messages(QStringLiteral("settings")),
              (QStringList{unreadable("showLevelMeter", "true oder false"), unreadable("cleanupMode", "einer der bekannten Werte"),
                           unreadable("historyRetentionDays", "eine ganze Zahl"), unreadable("learnFromCorrections", "true oder false"),
                           unreadable("lawsLastChecked", "ein Datum")}))
        << LogReader::text().toStdString();
    EXPECT_FALSE(LogReader::text().contains(QStringLiteral("zwölf"))) << "the value itself stays out of the log";
}

TEST(AppSettings, EverySettingRoundTripsThroughAnIniFileWithItsType)
{
    const QString path = TestSupport::homeFolder() + QStringLiteral("/.config/settings-roundtrip.conf");
    QFile::remove(path);
    const HotkeyConfig combo{HotkeyConfig::Mode::holdCombo, ModifierKey::fn, ComboHotkey::superShiftD};
    const QList<AppProfile> profiles{{QStringLiteral("org.kde.kate"), QStringLiteral("Kate"), WritingStyle::brief, true}};
    const QList<TextBlock> blocks{{QStringLiteral("Gruß"), QStringLiteral("Viele Grüße\n")}};
    {
        SettingsDomainIni domain(path);
        AppSettings s(domain);
        s.hotkey = combo;
        s.hotkeyReadsInputDevices = true;
        s.language = DictationLanguage::english;
        s.writingStyle = WritingStyle::neutral;
        s.contextAwareStyle = false;
        s.appProfiles = profiles;
        s.engine = TranscriptionEngine::speechAnalyzer;
        s.onDeviceRecognitionOnly = false;
        s.playStartSound = false;
        s.playStopSound = false;
        s.inputDeviceUID = QStringLiteral("mic-7");
        s.showLevelMeter = false;
        s.maxDictationMinutes = 0;
        s.hasCompletedOnboarding = true;
        s.cleanupMode = CleanupMode::none;
        s.hasChosenCleanupMode = true;
        s.userDictionary = QStringList{QStringLiteral("Müller")};
        s.contextualLimit = 12;
        s.legalVocabularyEnabled = false;
        s.dictationCommandsEnabled = false;
        s.textBlocks = blocks;
        s.historyEnabled = false;
        s.historyRetentionDays = 7;
        s.historyKeepAudio = true;
        s.learnFromCorrections = true;
        s.checkForUpdatesAtLaunch = false;
        s.updateLawsAutomatically = false;
        s.recordLaunch(at(1));
        s.recordLawCheck(at(2, 10, 30, 15));
        s.markMarrowHintShown(at(3));
        s.recordMarrowHintDismissal();
        s.recordMarrowHintDismissal();
    }

    SettingsDomainIni domain(path);
    const struct {
        const char *key;
        QMetaType::Type type;
    } stored[] = {
        {"hotkeyConfig", QMetaType::QByteArray},     {"dictationLanguage", QMetaType::QString},
        {"hotkeyReadsInputDevices", QMetaType::Bool},
        {"writingStyle", QMetaType::QString},        {"contextAwareStyle", QMetaType::Bool},
        {"appProfiles", QMetaType::QByteArray},      {"transcriptionEngine", QMetaType::QString},
        {"inputDeviceUID", QMetaType::QString},      {"maxDictationMinutes", QMetaType::LongLong},
        {"cleanupModeChosen", QMetaType::Bool},      {"userDictionary", QMetaType::QStringList},
        {"textBlocks", QMetaType::QByteArray},       {"installedAt", QMetaType::QDateTime},
        {"marrowHintDismissals", QMetaType::LongLong},
    };
    for (const auto &k : stored)
        EXPECT_EQ(domain.value(QString::fromUtf8(k.key)).typeId(), int(k.type)) << k.key;
    EXPECT_EQ(domain.data(QStringLiteral("hotkeyConfig")), combo.toJson());

    AppSettings s(domain);
    EXPECT_EQ(s.hotkey(), combo);
    EXPECT_TRUE(s.hotkeyReadsInputDevices());
    EXPECT_EQ(s.language(), DictationLanguage::english);
    EXPECT_EQ(s.writingStyle(), WritingStyle::neutral);
    EXPECT_FALSE(s.contextAwareStyle());
    EXPECT_EQ(s.appProfiles(), profiles);
    EXPECT_EQ(s.engine(), TranscriptionEngine::speechAnalyzer);
    EXPECT_FALSE(s.onDeviceRecognitionOnly());
    EXPECT_FALSE(s.playStartSound());
    EXPECT_FALSE(s.playStopSound());
    EXPECT_EQ(s.inputDeviceUID(), QStringLiteral("mic-7"));
    EXPECT_FALSE(s.showLevelMeter());
    EXPECT_EQ(s.maxDictationMinutes(), 0);
    EXPECT_TRUE(s.hasCompletedOnboarding());
    EXPECT_EQ(s.cleanupMode(), CleanupMode::none);
    EXPECT_TRUE(s.hasChosenCleanupMode());
    EXPECT_EQ(s.userDictionary(), QStringList{QStringLiteral("Müller")});
    EXPECT_EQ(s.contextualLimit(), 12);
    EXPECT_FALSE(s.legalVocabularyEnabled());
    EXPECT_FALSE(s.dictationCommandsEnabled());
    EXPECT_EQ(s.textBlocks(), blocks);
    EXPECT_FALSE(s.historyEnabled());
    EXPECT_EQ(s.historyRetentionDays(), 7);
    EXPECT_TRUE(s.historyKeepAudio());
    EXPECT_TRUE(s.learnFromCorrections());
    EXPECT_FALSE(s.checkForUpdatesAtLaunch());
    EXPECT_FALSE(s.updateLawsAutomatically());
    EXPECT_EQ(s.installedAt(), at(1));
    EXPECT_EQ(s.lawsLastChecked(), at(2, 10, 30, 15));
    EXPECT_EQ(s.marrowHintLastShown(), at(3));
    EXPECT_EQ(s.marrowHintDismissals(), 2);
    EXPECT_FALSE(s.marrowLinkOpened());
}

TEST(AppSettings, NoDeviceRemovesTheKey)
{
    MemorySettingsDomain domain;
    {
        AppSettings s(domain);
        s.inputDeviceUID = QStringLiteral("mic-1");
        EXPECT_TRUE(domain.contains(QStringLiteral("inputDeviceUID")));
        s.inputDeviceUID = std::nullopt;
        EXPECT_FALSE(domain.contains(QStringLiteral("inputDeviceUID")));
    }
    AppSettings again(domain);
    EXPECT_FALSE(again.inputDeviceUID().has_value());
}

TEST(AppSettings, ChangeStreamsDeliverCurrentValueThenEveryAssignmentAfterTheWillChangeSignal)
{
    MemorySettingsDomain domain;
    domain.setInteger(QStringLiteral("historyRetentionDays"), 14);
    AppSettings s(domain);

    std::vector<std::string> events;
    auto willChange = s.changed.subscribe([&] { events.push_back("willChange"); });
    auto days = s.historyRetentionDays.subscribe([&](const qint64 &v) {
        events.push_back("days=" + std::to_string(v));
        // The key is already written when a subscriber hears of the value.
        events.push_back("stored=" + std::to_string(domain.integerOrZero(QStringLiteral("historyRetentionDays"))));
    });
    s.historyRetentionDays = 14;
    s.historyRetentionDays = 60;
    EXPECT_EQ(events, (std::vector<std::string>{"days=14", "stored=14", "willChange", "days=14", "stored=14",
                                                "willChange", "days=60", "stored=60"}));
}

TEST(AppSettings, AssigningTheSameValueWritesAgain)
{
    MemorySettingsDomain domain;
    AppSettings s(domain);
    s.historyEnabled = true;
    EXPECT_EQ(domain.boolean(QStringLiteral("historyEnabled")), true);
    domain.remove(QStringLiteral("historyEnabled"));
    s.historyEnabled = true;
    EXPECT_EQ(domain.boolean(QStringLiteral("historyEnabled")), true);
}

TEST(AppSettings, AssigningBookkeepingDirectlyOnlyNotifies)
{
    MemorySettingsDomain domain;
    AppSettings s(domain);
    int notified = 0;
    auto sub = s.changed.subscribe([&] { ++notified; });
    s.installedAt = at(1);
    s.lawsLastChecked = at(1);
    s.marrowHintLastShown = at(1);
    s.marrowHintDismissals = 5;
    s.marrowLinkOpened = true;
    EXPECT_EQ(notified, 5);
    EXPECT_TRUE(domain.keys().isEmpty());
}

TEST(AppSettings, UserDictionaryAddTrimsIgnoresDuplicatesAndSorts)
{
    MemorySettingsDomain domain;
    AppSettings s(domain);
    std::vector<QStringList> seen;
    auto sub = s.userDictionary.subscribeToChanges([&](const QStringList &v) { seen.push_back(v); });

    s.addUserTerm(QStringLiteral("  Betreuungsgericht\n"));
    EXPECT_EQ(s.userDictionary(), QStringList{QStringLiteral("Betreuungsgericht")});
    EXPECT_EQ(seen.size(), 1u) << "added and sorted in one change";

    seen.clear();
    for (const QString &ignored : {QStringLiteral("BETREUUNGSGERICHT"), QString(), QStringLiteral("  \t\n")})
        s.addUserTerm(ignored);
    EXPECT_TRUE(seen.empty());

    s.userDictionary = QStringList{};
    for (const QString &term : {QStringLiteral("zustimmung"), QStringLiteral("Anhörung"), QStringLiteral("Betreuungsgericht")})
        s.addUserTerm(term);
    const QStringList sorted{QStringLiteral("Anhörung"), QStringLiteral("Betreuungsgericht"), QStringLiteral("zustimmung")};
    EXPECT_EQ(s.userDictionary(), sorted);
    EXPECT_EQ(domain.stringList(QStringLiteral("userDictionary")), sorted);

    // Canonically equivalent spellings are the same term.
    s.addUserTerm(QStringLiteral("Anho\u0308rung"));
    EXPECT_EQ(s.userDictionary(), sorted);
}

// A name list adds its terms as one change: the same result as adding them one by one.
TEST(AppSettings, UserDictionaryTakesAListInOneChange)
{
    struct Case {
        const char *what;
        QStringList before;
        QStringList terms;
        int added;
        QStringList after;
    };
    const Case cases[] = {
        {"new terms sorted in, present and repeated ones left out", {QStringLiteral("Betreuungsgericht")},
         {QStringLiteral(" zustimmung\t"), QStringLiteral("BETREUUNGSGERICHT"), QString(), QStringLiteral("Anhörung"),
          QStringLiteral("anhörung"), QStringLiteral("Anho\u0308rung"), QStringLiteral("Zustimmung")},
         2, {QStringLiteral("Anhörung"), QStringLiteral("Betreuungsgericht"), QStringLiteral("zustimmung")}},
        {"letters that only fold to several are different terms", {},
         {QStringLiteral("Straße"), QStringLiteral("STRASSE")}, 2, {QStringLiteral("STRASSE"), QStringLiteral("Straße")}},
        {"nothing new", {QStringLiteral("Zeuge"), QStringLiteral("Akte")}, {QStringLiteral("zeuge"), QStringLiteral("  ")}, 0,
         {QStringLiteral("Zeuge"), QStringLiteral("Akte")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MemorySettingsDomain domain;
        AppSettings s(domain);
        s.userDictionary = c.before;
        int changes = 0;
        auto sub = s.userDictionary.subscribeToChanges([&](const QStringList &) { ++changes; });
        EXPECT_EQ(s.addUserTerms(c.terms).added, c.added);
        EXPECT_EQ(s.userDictionary(), c.after);
        EXPECT_EQ(changes, c.added > 0 ? 1 : 0);
    }
}

TEST(AppSettings, UserDictionaryTakesNoTermBeyondItsLimitAndKeepsALargerStoredOne)
{
    MemorySettingsDomain domain;
    AppSettings s(domain);
    QStringList full;
    for (qsizetype i = 0; i < AppSettings::maximumUserTerms - 1; ++i)
        full << QStringLiteral("Begriff %1").arg(i, 5, 10, QLatin1Char('0'));
    s.userDictionary = full;
    const AppSettings::AddedTerms last = s.addUserTerms({QStringLiteral("Zeuge"), QStringLiteral("Akte"), QStringLiteral("zeuge")});
    EXPECT_EQ(last.added, 1);
    EXPECT_EQ(last.refused, 1) << "the repeated term in another case is no refusal";
    EXPECT_EQ(s.userDictionary().size(), AppSettings::maximumUserTerms);
    EXPECT_EQ(s.addUserTerm(QStringLiteral("Betreuungsgericht")).refused, 1);
    EXPECT_EQ(s.addUserTerm(QStringLiteral("begriff 00001")).refused, 0) << "present already: nothing to refuse";

    // A list stored larger than the limit (by hand, or before it) keeps every term.
    s.userDictionary = full + full.mid(0, 10).replaceInStrings(QStringLiteral("Begriff"), QStringLiteral("Weiterer"));
    EXPECT_EQ(s.addUserTerm(QStringLiteral("Neu")).refused, 1);
    EXPECT_EQ(s.userDictionary().size(), AppSettings::maximumUserTerms - 1 + 10);
}

TEST(AppSettings, UserDictionaryRemovalIsExactAndKeepsOrder)
{
    MemorySettingsDomain domain;
    AppSettings s(domain);
    const QStringList unsorted{QStringLiteral("Zeuge"), QStringLiteral("Betreuungsgericht"), QStringLiteral("Akte"),
                               QStringLiteral("Zeuge")};
    s.userDictionary = unsorted;
    domain.remove(QStringLiteral("userDictionary"));

    int notified = 0;
    auto sub = s.userDictionary.subscribeToChanges([&](const QStringList &) { ++notified; });
    s.removeUserTerm(QStringLiteral("betreuungsgericht"));
    EXPECT_EQ(s.userDictionary(), unsorted);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(domain.stringList(QStringLiteral("userDictionary")), unsorted) << "written even when nothing was removed";

    s.removeUserTerm(QStringLiteral("Zeuge"));
    EXPECT_EQ(s.userDictionary(), (QStringList{QStringLiteral("Betreuungsgericht"), QStringLiteral("Akte")}));

    s.userDictionary = unsorted;
    s.removeUserTerms({0, 2, 17, -1});
    EXPECT_EQ(s.userDictionary(), (QStringList{QStringLiteral("Betreuungsgericht"), QStringLiteral("Zeuge")}));
}

TEST(AppSettings, LaunchAndHintBookkeeping)
{
    MemorySettingsDomain domain;
    AppSettings s(domain);
    s.recordLaunch(at(1));
    s.recordLaunch(at(2));
    EXPECT_EQ(s.installedAt(), at(1));
    EXPECT_EQ(domain.date(QStringLiteral("installedAt")), at(1));

    for (int i = 0; i < 3; ++i)
        s.recordMarrowHintDismissal();
    EXPECT_EQ(domain.integer(QStringLiteral("marrowHintDismissals")), 3);
    s.recordMarrowLinkOpened();
    EXPECT_EQ(s.marrowHintDismissals(), 0);
    EXPECT_TRUE(s.marrowLinkOpened());
    EXPECT_EQ(domain.integer(QStringLiteral("marrowHintDismissals")), 0);
    EXPECT_EQ(domain.boolean(QStringLiteral("marrowLinkOpened")), true);

    EXPECT_FALSE(s.marrowHintIsDue(at(1).addSecs(qint64(MarrowHintSchedule::initialDelay) - 1)));
    EXPECT_TRUE(s.marrowHintIsDue(at(1).addSecs(qint64(MarrowHintSchedule::initialDelay))));
    s.markMarrowHintShown(at(20));
    EXPECT_EQ(domain.date(QStringLiteral("marrowHintLastShown")), at(20));
    EXPECT_FALSE(s.marrowHintIsDue(at(21)));
}

TEST(AppSettings, HintDismissalsSaturateAndBadCountsReadAsNone)
{
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    MemorySettingsDomain domain;
    domain.setInteger(QStringLiteral("marrowHintDismissals"), kMax);
    AppSettings s(domain);
    s.recordMarrowHintDismissal();
    EXPECT_EQ(s.marrowHintDismissals(), kMax);
    EXPECT_EQ(domain.integer(QStringLiteral("marrowHintDismissals")), kMax);

    for (const QVariant &bad : {QVariant(1e300), QVariant(qint64(-1))}) {
        MemorySettingsDomain other;
        other.set(QStringLiteral("marrowHintDismissals"), bad);
        EXPECT_EQ(AppSettings(other).marrowHintDismissals(), 0) << bad.toString().toStdString();
    }
}

TEST(MarrowHintSchedule, IntervalBacksOffAfterThreeDismissalsUnlessTheLinkWasOpened)
{
    const struct {
        qint64 dismissals;
        bool linkOpened;
        double expected;
    } cases[] = {
        {0, false, 14 * kDay}, {2, false, 14 * kDay}, {3, false, 60 * kDay},
        {7, false, 60 * kDay}, {3, true, 14 * kDay},  {-1, false, 14 * kDay},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MarrowHintSchedule::currentInterval(c.dismissals, c.linkOpened), c.expected)
            << c.dismissals << " " << c.linkOpened;
}

TEST(MarrowHintSchedule, DueAtTheBoundariesAndNeverForAClockSetBack)
{
    const QDateTime installed = at(1);
    const QDateTime shown = at(2);
    const auto after = [](const QDateTime &from, double seconds) { return from.addMSecs(qint64(seconds * 1000)); };
    const struct {
        const char *name;
        QDateTime now;
        std::optional<QDateTime> installedAt;
        std::optional<QDateTime> lastShown;
        qint64 dismissals;
        bool linkOpened;
        bool due;
    } cases[] = {
        {"no installation date", after(installed, 400 * kDay), std::nullopt, std::nullopt, 0, false, false},
        {"first launch", installed, installed, std::nullopt, 0, false, false},
        {"a second before the first hint", after(installed, 14 * kDay - 1), installed, std::nullopt, 0, false, false},
        {"exactly at the first hint", after(installed, 14 * kDay), installed, std::nullopt, 0, false, true},
        {"shown, 14 days later", after(shown, 14 * kDay), installed, shown, 0, false, true},
        {"shown, a second short", after(shown, 14 * kDay - 1), installed, shown, 0, false, false},
        {"dismissed twice, 14 days", after(shown, 14 * kDay), installed, shown, 2, false, true},
        {"dismissed three times, 14 days", after(shown, 14 * kDay), installed, shown, 3, false, false},
        {"dismissed three times, 60 days", after(shown, 60 * kDay), installed, shown, 3, false, true},
        {"link opened, later dismissals", after(shown, 14 * kDay), installed, shown, 4, true, true},
        {"clock set back before the last showing", after(shown, -kDay), installed, shown, 0, false, false},
        {"clock set back before installation", after(installed, -kDay), installed, std::nullopt, 0, false, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MarrowHintSchedule::isDue(c.now, c.installedAt, c.lastShown, c.dismissals, c.linkOpened), c.due)
            << c.name;
}

// A settings file found cut off, and settings that cannot be saved: the user is told once each,
// also of a failure that came before anyone listened.
TEST(AppSettings, StorageProblemsAreToldOnceEach)
{
    SmallDisk disk(64 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason();
    const QString path = disk.path() + QStringLiteral("/quillmar.conf");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\nhistoryRetentionDays=int:90\nwritingStyle=string:bri");
    }
    SettingsDomainIni domain(path);
    AppSettings settings(domain);
    EXPECT_EQ(settings.historyRetentionDays(), 90);
    disk.fill();
    settings.userDictionary = QStringList(2000, QStringLiteral("Betreuungsgericht Pankow"));

    FakeNotifications notifications;
    Notifier notifier{notifications};
    settings.tellStorageProblems(notifier);
    settings.learnFromCorrections = true;
    ASSERT_EQ(notifications.posted.size(), 2);
    EXPECT_EQ(notifications.posted[0].title, QStringLiteral("Einstellungen beschädigt"));
    EXPECT_TRUE(notifications.posted[0].body.contains(QStringLiteral("quillmar.conf.defekt")));
    EXPECT_EQ(notifications.posted[1].title, QStringLiteral("Einstellungen nicht gespeichert"));
    disk.release();
}
