// The speech step on Linux: granted where the dictation language has a recognizer, with the
// dictation's own refusal as the advice where it has none.

#include "platform/fakes/FakeSpeechRecognizer.h"
#include "platform/linux/permissions/PermissionsLinux.h"

#include <gtest/gtest.h>

TEST(PermissionsLinuxTest, SpeechIsGrantedOnlyWhereTheDictationLanguageHasARecognizer)
{
    FakeSpeechRecognizerService recognizer;
    recognizer.install(QStringLiteral("en-US"));
    recognizer.setInstallAdvice(QStringLiteral("Ein Modell gehört nach X."));
    QString language;
    const PermissionsLinux permissions(recognizer, {}, [&] { return language; });
    struct Case {
        const char *language;
        AuthorizationStatus status;
        QString advice;
    };
    const Case cases[] = {
        {"en-US", AuthorizationStatus::authorized, {}},
        // An English model does not make German dictation possible.
        {"de-DE", AuthorizationStatus::denied,
         QStringLiteral("Spracherkennung nicht verfügbar: Für de-DE ist kein Erkenner installiert. Ein Modell gehört nach X.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        language = QString::fromLatin1(c.language);
        EXPECT_EQ(permissions.speechAuthorization(), c.status);
        EXPECT_EQ(permissions.speechAdvice(), c.advice);
    }
    // Without a dictation language any installed one counts, as before.
    const PermissionsLinux anyLanguage(recognizer);
    EXPECT_EQ(anyLanguage.speechAuthorization(), AuthorizationStatus::authorized);
    EXPECT_EQ(anyLanguage.speechAdvice(), QString());
}
