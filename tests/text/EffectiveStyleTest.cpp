#include "text/EffectiveStyle.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

using Field = DictationContext::FieldKind;

DictationContext context(std::optional<QString> identifier, Field field = Field::multiLine)
{
    return {QStringLiteral("Programm"), std::move(identifier), field};
}

AppProfile profile(const char *identifier, const char *name, WritingStyle style, bool polish)
{
    return {QString::fromUtf8(identifier), QString::fromUtf8(name), style, polish};
}

} // namespace

TEST(EffectiveStyle, ResolutionTable)
{
    const QList<AppProfile> builtIn = AppProfile::builtIn();
    const QList<AppProfile> twins{profile("com.example.twin", "Erster", WritingStyle::locker, true),
                                  profile("com.example.twin", "Zweiter", WritingStyle::brief, false)};
    struct Case {
        const char *name;
        DictationContext context;
        QList<AppProfile> profiles;
        EffectiveStyle expected;
    };
    const Case cases[] = {
        {"search field beats the browser's profile", context(QStringLiteral("firefox-esr"), Field::search),
         builtIn, {WritingStyle::neutral, false, QStringLiteral("Suchfeld – roh und schnell"), true}},
        {"search field without any profile", context(std::nullopt, Field::search), {},
         {WritingStyle::neutral, false, QStringLiteral("Suchfeld – roh und schnell"), true}},
        {"mail profile", context(QStringLiteral("org.gnome.Evolution")), builtIn,
         {WritingStyle::brief, true, QStringLiteral("Profil Evolution"), false}},
        {"letter case of the identifier counts", context(QStringLiteral("Thunderbird")), builtIn,
         {WritingStyle::aktenstil, true, QStringLiteral("allgemeine Einstellung"), false}},
        {"the earlier of two equal identifiers wins", context(QStringLiteral("com.example.twin")), twins,
         {WritingStyle::locker, true, QStringLiteral("Profil Erster"), false}},
        {"no identifier never matches", context(std::nullopt), builtIn,
         {WritingStyle::aktenstil, true, QStringLiteral("allgemeine Einstellung"), false}},
        {"empty list", context(QStringLiteral("thunderbird")), {},
         {WritingStyle::aktenstil, true, QStringLiteral("allgemeine Einstellung"), false}},
        {"password field is no raw-text field", context(QStringLiteral("chromium"), Field::secure), builtIn,
         {WritingStyle::neutral, false, QStringLiteral("Profil Chromium"), false}},
        {"mail program", context(QStringLiteral("thunderbird")), builtIn,
         {WritingStyle::brief, true, QStringLiteral("Profil Thunderbird"), false}},
        {"editor", context(QStringLiteral("org.xfce.mousepad")), builtIn,
         {WritingStyle::aktenstil, true, QStringLiteral("Profil Mousepad"), false}},
        {"word processor", context(QStringLiteral("libreoffice-writer"), Field::unknown), builtIn,
         {WritingStyle::aktenstil, true, QStringLiteral("Profil LibreOffice Writer"), false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EffectiveStyle::resolve(c.context, c.profiles, WritingStyle::aktenstil, true), c.expected);
    }
}

TEST(EffectiveStyle, TextModeFollowsCompactFlag)
{
    EXPECT_EQ((EffectiveStyle{WritingStyle::neutral, false, {}, true}.textMode()), DictationCommands::Mode::compact);
    EXPECT_EQ((EffectiveStyle{WritingStyle::neutral, false, {}, false}.textMode()), DictationCommands::Mode::prose);
}

TEST(AppProfile, BuiltInListHoldsEachLinuxProgramOnceWithTheStyleOfItsRole)
{
    const QList<AppProfile> list = AppProfile::builtIn();
    // A second profile with an identifier already listed could never take effect, and two rows
    // of one name could not be told apart.
    QSet<QString> identifiers, names;
    for (const AppProfile &p : list) {
        EXPECT_FALSE(identifiers.contains(p.bundleIdentifier)) << p.bundleIdentifier.toStdString();
        EXPECT_FALSE(names.contains(p.appName)) << p.appName.toStdString();
        EXPECT_FALSE(p.bundleIdentifier.startsWith(QLatin1String("com.apple."))) << p.bundleIdentifier.toStdString();
        identifiers.insert(p.bundleIdentifier);
        names.insert(p.appName);
    }

    // The roles of the original list: mail and messenger write letters or casually, word
    // processors and editors in file style with polish, browsers neutrally without it.
    struct Case {
        const char *identifier;
        const char *appName;
        WritingStyle style;
        bool polish;
    };
    const Case cases[] = {
        {"thunderbird", "Thunderbird", WritingStyle::brief, true},
        {"org.gnome.Evolution", "Evolution", WritingStyle::brief, true},
        {"org.telegram.desktop", "Telegram Desktop", WritingStyle::locker, true},
        {"libreoffice-writer", "LibreOffice Writer", WritingStyle::aktenstil, true},
        {"org.gnome.TextEditor", "Texteditor", WritingStyle::aktenstil, true},
        {"org.gnome.gedit", "gedit", WritingStyle::aktenstil, true},
        {"org.xfce.mousepad", "Mousepad", WritingStyle::aktenstil, true},
        {"org.kde.kate", "Kate", WritingStyle::aktenstil, true},
        {"firefox-esr", "Firefox ESR", WritingStyle::neutral, false},
        {"chromium", "Chromium", WritingStyle::neutral, false},
        {"google-chrome", "Google Chrome", WritingStyle::neutral, false},
        {"microsoft-edge", "Microsoft Edge", WritingStyle::neutral, false},
    };
    QList<AppProfile> expected;
    for (const Case &c : cases)
        expected.append(profile(c.identifier, c.appName, c.style, c.polish));
    EXPECT_EQ(list, expected);
}

TEST(AppProfile, JsonKeepsEveryFieldAndRejectsBrokenLists)
{
    const QList<AppProfile> list{profile("a.b", "Ä – Programm", WritingStyle::locker, false),
                                 profile("a.b", "Zweites", WritingStyle::brief, true)};
    EXPECT_EQ(AppProfile::decodeList(AppProfile::encodeList(list)), list);

    const char *broken[] = {
        R"([{"bundleIdentifier":"a","appName":"A","style":"brief"}])",
        R"([{"bundleIdentifier":"a","appName":"A","polishEnabled":true}])",
        R"([{"appName":"A","style":"brief","polishEnabled":true}])",
        R"([{"bundleIdentifier":"a","appName":"A","style":"formell","polishEnabled":true}])",
        R"([{"bundleIdentifier":"a","appName":"A","style":"brief","polishEnabled":"ja"}])",
        R"([{"bundleIdentifier":"a","appName":"A","style":"brief","polishEnabled":true}, 3])",
        "nicht json",
    };
    for (const char *json : broken)
        EXPECT_FALSE(AppProfile::decodeList(json)) << json;
    // Key order carries no meaning.
    EXPECT_EQ(AppProfile::decodeList(R"([{"polishEnabled":false,"style":"neutral","appName":"X","bundleIdentifier":"x"}])"),
              (QList<AppProfile>{profile("x", "X", WritingStyle::neutral, false)}));
}
