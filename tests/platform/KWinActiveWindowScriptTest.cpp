#include "platform/linux/kwin/KWinActiveWindowScript.h"

#include <gtest/gtest.h>

namespace {

const QString geditId = QStringLiteral("{686de12c-a478-4c2b-b7c5-fbdd78d2562e}");

} // namespace

TEST(KWinActiveWindowScript, ReportsOfTheScriptAsKWinSendsThem)
{
    // As recorded from KWin 5.27 for gedit (internalId, desktopFileName, resourceClass, resourceName, pid).
    const KWinActiveWindowScript::Client gedit = KWinActiveWindowScript::activated(
        {geditId, QStringLiteral("gedit"), QStringLiteral("gedit"), QStringLiteral("gedit"), 18010});
    EXPECT_EQ(gedit, (KWinActiveWindowScript::Client{geditId, QStringLiteral("gedit"), QStringLiteral("gedit"),
                                                     QStringLiteral("gedit"), 18010}));
    // No active client; a call of another shape is none either.
    const struct {
        const char *what;
        QVariantList arguments;
    } noClient[] = {
        {"nothing active", {QString(), QString(), QString(), QString(), 0}},
        {"too few arguments", {geditId, QStringLiteral("gedit")}},
        {"an id that is no client id", {QStringLiteral("x\"); evil(); (\""), QString(), QString(), QString(), 1}},
    };
    for (const auto &c : noClient)
        EXPECT_TRUE(KWinActiveWindowScript::activated(c.arguments).id.isEmpty()) << c.what;

    EXPECT_EQ(KWinActiveWindowScript::removed({geditId}), geditId);
    EXPECT_TRUE(KWinActiveWindowScript::removed({QStringLiteral("gedit")}).isEmpty());
    EXPECT_TRUE(KWinActiveWindowScript::removed({geditId, geditId}).isEmpty());
}

TEST(KWinActiveWindowScript, NothingFromOutsideCanChangeTheScripts)
{
    const auto report = KWinActiveWindowScript::reportScript(QStringLiteral(":1.42"),
                                                             QStringLiteral("/com/marrowgate/quillmar/ActiveWindow"));
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->contains(QStringLiteral("\":1.42\", \"/com/marrowgate/quillmar/ActiveWindow\"")));
    EXPECT_TRUE(report->contains(QStringLiteral("workspace.clientActivated.connect(report)")));
    const auto activation = KWinActiveWindowScript::activationScript(geditId);
    ASSERT_TRUE(activation);
    EXPECT_TRUE(activation->contains(QStringLiteral("=== \"") + geditId + QStringLiteral("\"")));

    for (const QString &name : {QStringLiteral("org.kde.KWin"), QStringLiteral(":1.42\"); x(\""), QString()})
        EXPECT_FALSE(KWinActiveWindowScript::reportScript(name, QStringLiteral("/a"))) << name.toStdString();
    for (const QString &path : {QStringLiteral("/a\"b"), QStringLiteral("a/b"), QStringLiteral("/a//b")})
        EXPECT_FALSE(KWinActiveWindowScript::reportScript(QStringLiteral(":1.42"), path)) << path.toStdString();
    for (const QString &id : {QStringLiteral("{686de12c-a478-4c2b-b7c5-fbdd78d2562e}\") + x(\""), QStringLiteral("gedit"),
                              QString()})
        EXPECT_FALSE(KWinActiveWindowScript::activationScript(id)) << id.toStdString();
}
