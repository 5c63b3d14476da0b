#include "base/Brand.h"
#include "base/SettingEnums.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <QtConcurrent>

TEST(SettingEnums, RawValuesDisplayNamesAndOrder)
{
    EXPECT_EQ(allCases<DictationLanguage>(),
              (std::array{DictationLanguage::german, DictationLanguage::english, DictationLanguage::system}));
    EXPECT_EQ(allCases<TranscriptionEngine>(),
              (std::array{TranscriptionEngine::speechAnalyzer, TranscriptionEngine::pocketSphinx}));

    struct Case {
        QString raw;
        QString display;
    };
    const std::pair<DictationLanguage, Case> languages[] = {
        {DictationLanguage::german, {QStringLiteral("de-DE"), QStringLiteral("Deutsch")}},
        {DictationLanguage::english, {QStringLiteral("en-US"), QStringLiteral("Englisch")}},
        {DictationLanguage::system, {QStringLiteral("system"), QStringLiteral("Systemsprache")}},
    };
    for (const auto &[value, c] : languages) {
        EXPECT_EQ(rawValue(value), c.raw);
        EXPECT_EQ(displayName(value), c.display);
        EXPECT_EQ(fromRawValue<DictationLanguage>(c.raw), value);
    }
    const std::pair<CleanupMode, Case> modes[] = {
        {CleanupMode::rules, {QStringLiteral("rules"), QStringLiteral("Sofort (regelbasiert)")}},
        {CleanupMode::local, {QStringLiteral("local"), QStringLiteral("Lokal (Sprachmodell)")}},
        {CleanupMode::none, {QStringLiteral("none"), QStringLiteral("Keine Bereinigung")}},
    };
    for (const auto &[value, c] : modes) {
        EXPECT_EQ(rawValue(value), c.raw);
        EXPECT_EQ(displayName(value), c.display);
        EXPECT_EQ(fromRawValue<CleanupMode>(c.raw), value);
    }
    EXPECT_EQ(displayName(TranscriptionEngine::speechAnalyzer), QStringLiteral("Whisper (neuer Erkenner)"));
    EXPECT_EQ(displayName(TranscriptionEngine::pocketSphinx), QStringLiteral("PocketSphinx (klassisch)"));
}

TEST(SettingEnums, RawValuesMatchExactlyOrNotAtAll)
{
    for (const char *text : {"de-de", "DE-DE", " de-DE", "de-DE ", ""})
        EXPECT_FALSE(fromRawValue<DictationLanguage>(QString::fromUtf8(text))) << text;
    for (const char *text : {"SpeechAnalyzer", "apple", "appleSpeech "})
        EXPECT_FALSE(fromRawValue<TranscriptionEngine>(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(fromRawValue<CleanupMode>(QStringLiteral("Rules")));
}

TEST(SettingEnums, JsonIsTheRawValueString)
{
    EXPECT_EQ(toJson(CleanupMode::local), QJsonValue(QStringLiteral("local")));
    EXPECT_EQ(fromJson<TranscriptionEngine>(QJsonValue(QStringLiteral("appleSpeech"))), TranscriptionEngine::pocketSphinx);
    EXPECT_FALSE(fromJson<CleanupMode>(QJsonValue(QStringLiteral("model"))));
    EXPECT_FALSE(fromJson<CleanupMode>(QJsonValue(1)));
}

TEST(SettingEnums, CleanupSummariesAndModelUse)
{
    EXPECT_TRUE(usesModel(CleanupMode::local));
    EXPECT_FALSE(usesModel(CleanupMode::rules));
    EXPECT_FALSE(usesModel(CleanupMode::none));
    EXPECT_EQ(shortSummary(CleanupMode::rules),
              QStringLiteral("Text erscheint ohne Wartezeit. Bereinigt Füllwörter und Zeichensetzung nach festen "
                             "Regeln \u2013 ohne Modell."));
    EXPECT_EQ(shortSummary(CleanupMode::none), QStringLiteral("Das Transkript wird unverändert eingefügt."));
}

TEST(SettingEnums, LanguageLocales)
{
    EXPECT_EQ(localeIdentifier(DictationLanguage::german), QStringLiteral("de-DE"));
    EXPECT_EQ(localeIdentifier(DictationLanguage::english), QStringLiteral("en-US"));
    QLocale::setDefault(QLocale(QStringLiteral("fr_FR")));
    const QLocale before = locale(DictationLanguage::system);
    EXPECT_EQ(before, QLocale::system()); // asked of the system on each read
}

TEST(Brand, NamesAndTokens)
{
    EXPECT_EQ(Brand::productName, QStringLiteral("Quillmar"));
    EXPECT_EQ(Brand::bundleIdentifier, QStringLiteral("com.marrowgate.quillmar"));
    EXPECT_EQ(Brand::legacyBundleIdentifier, QStringLiteral("com.local.pellwick"));
    EXPECT_EQ(Brand::tintedSurface, (Brand::Color{59, 143, 212, 0.08}));
    EXPECT_EQ(Brand::marrowURL().scheme(), QStringLiteral("https"));
    EXPECT_EQ(QStringLiteral("www.") + Brand::marrowURL().host(), Brand::marrowURLLabel);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(Brand::version()).hasMatch()) << Brand::version().toStdString();
}

TEST(Brand, UrlIsOneValueAcrossThreads)
{
    QList<QFuture<const QUrl *>> reads;
    for (int i = 0; i < 8; ++i)
        reads << QtConcurrent::run([] { return &Brand::marrowURL(); });
    for (auto &r : reads)
        EXPECT_EQ(r.result(), &Brand::marrowURL());
}
