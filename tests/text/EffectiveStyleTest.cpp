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
        {"search field beats the browser's profile", context(QStringLiteral("org.mozilla.firefox"), Field::search),
         builtIn, {WritingStyle::neutral, false, QStringLiteral("Suchfeld – roh und schnell"), true}},
        {"search field without any profile", context(std::nullopt, Field::search), {},
         {WritingStyle::neutral, false, QStringLiteral("Suchfeld – roh und schnell"), true}},
        {"mail profile", context(QStringLiteral("com.apple.mail")), builtIn,
         {WritingStyle::brief, true, QStringLiteral("Profil Mail"), false}},
        {"letter case of the identifier counts", context(QStringLiteral("com.apple.Mail")), builtIn,
         {WritingStyle::aktenstil, true, QStringLiteral("allgemeine Einstellung"), false}},
        {"the earlier of two equal identifiers wins", context(QStringLiteral("com.example.twin")), twins,
         {WritingStyle::locker, true, QStringLiteral("Profil Erster"), false}},
        {"no identifier never matches", context(std::nullopt), builtIn,
         {WritingStyle::aktenstil, true, QStringLiteral("allgemeine Einstellung"), false}},
        {"empty list", context(QStringLiteral("com.apple.mail")), {},
         {WritingStyle::aktenstil, true, QStringLiteral("allgemeine Einstellung"), false}},
        {"password field is no raw-text field", context(QStringLiteral("com.apple.Safari"), Field::secure), builtIn,
         {WritingStyle::neutral, false, QStringLiteral("Profil Safari"), false}},
        {"Linux mail program", context(QStringLiteral("thunderbird")), builtIn,
         {WritingStyle::brief, true, QStringLiteral("Profil Thunderbird"), false}},
        {"Linux word processor", context(QStringLiteral("libreoffice-writer"), Field::unknown), builtIn,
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

TEST(AppProfile, BuiltInListKeepsTheOriginalElevenFirstAndAddsLinuxIdentifiers)
{
    const QList<AppProfile> list = AppProfile::builtIn();
    const QStringList original{
        QStringLiteral("com.apple.mail"),        QStringLiteral("com.microsoft.Outlook"),
        QStringLiteral("com.apple.iChat"),       QStringLiteral("com.microsoft.Word"),
        QStringLiteral("com.apple.iWork.Pages"), QStringLiteral("com.apple.TextEdit"),
        QStringLiteral("com.apple.Notes"),       QStringLiteral("com.apple.Safari"),
        QStringLiteral("com.google.Chrome"),     QStringLiteral("org.mozilla.firefox"),
        QStringLiteral("com.microsoft.edgemac"),
    };
    ASSERT_GT(list.size(), original.size());
    for (qsizetype i = 0; i < original.size(); ++i)
        EXPECT_EQ(list.at(i).bundleIdentifier, original.at(i)) << i;

    // A second profile with an identifier already listed could never take effect.
    QSet<QString> seen;
    for (const AppProfile &p : list) {
        EXPECT_FALSE(seen.contains(p.bundleIdentifier)) << p.bundleIdentifier.toStdString();
        seen.insert(p.bundleIdentifier);
    }

    // Each Linux identifier carries the style of the application it stands for.
    struct Case {
        const char *identifier;
        const char *standsFor;
    };
    const Case cases[] = {
        {"thunderbird", "com.apple.mail"},
        {"org.mozilla.Thunderbird", "com.apple.mail"},
        {"libreoffice-writer", "com.microsoft.Word"},
        {"org.libreoffice.LibreOffice.writer", "com.microsoft.Word"},
        {"org.gnome.TextEditor", "com.apple.TextEdit"},
        {"google-chrome", "com.google.Chrome"},
        {"chromium", "com.google.Chrome"},
        {"firefox-esr", "org.mozilla.firefox"},
        {"firefox", "org.mozilla.firefox"},
        {"microsoft-edge", "com.microsoft.edgemac"},
        {"com.microsoft.Edge", "com.microsoft.edgemac"},
    };
    const auto find = [&list](const char *identifier) {
        for (const AppProfile &p : list) {
            if (p.bundleIdentifier == QLatin1String(identifier))
                return std::optional<AppProfile>(p);
        }
        return std::optional<AppProfile>();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.identifier);
        const auto counterpart = find(c.identifier);
        const auto original = find(c.standsFor);
        ASSERT_TRUE(counterpart && original);
        EXPECT_EQ(counterpart->style, original->style);
        EXPECT_EQ(counterpart->polishEnabled, original->polishEnabled);
    }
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
