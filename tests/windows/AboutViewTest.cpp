#include "support/TestSupport.h"

#include "base/Brand.h"
#include "platform/fakes/FakeWorkspace.h"
#include "windows/AboutView.h"
#include "shell/style/CannotOpenNotice.h"
#include "shell/style/LinkButton.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(AboutContent, VersionTextLeavesOutAMissingOrRepeatedBuild)
{
    struct Case {
        std::optional<QString> version;
        std::optional<QString> build;
        const char *expected;
    };
    const std::vector<Case> cases{
        {QStringLiteral("1.4"), QStringLiteral("27"), "Version 1.4 (27)"},
        {QStringLiteral("1.4"), QStringLiteral("1.4"), "Version 1.4"},
        {QStringLiteral("2.0"), std::nullopt, "Version 2.0"},
        {QStringLiteral("2.0"), QString(), "Version 2.0"},
        {std::nullopt, std::nullopt, "Version 1.0"},
        {QString(), QStringLiteral("27"), "Version 1.0 (27)"},
        // Missing, the version is 1.0, so a build of 1.0 repeats it.
        {std::nullopt, QStringLiteral("1.0"), "Version 1.0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AboutContent::versionText(c.version, c.build), QLatin1String(c.expected))
            << c.version.value_or(QStringLiteral("-")).toStdString() << " / "
            << c.build.value_or(QStringLiteral("-")).toStdString();
}

TEST(AboutContent, TheProgramsVersionIsTheApplicationVersion)
{
    const QString before = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("3.2"));
    EXPECT_TRUE(AboutContent::versionText().startsWith(QStringLiteral("Version 3.2")));
    QCoreApplication::setApplicationVersion(before);
    EXPECT_EQ(AboutContent::hostName(), QStringLiteral("marrowgate.de"));
}

TEST(AboutView, ShowsTheVersionAndTheLinkOpensTheMakersSite)
{
    FakeWorkspace workspace;
    QCoreApplication::setApplicationVersion(QStringLiteral("1.4"));
    AboutView about(workspace);
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_EQ(about.width(), AboutView::fixedWidth);
    EXPECT_TRUE(about.findChild<QLabel *>(QStringLiteral("version"))->text().startsWith(QStringLiteral("Version 1.4")));
    auto *link = about.findChild<LinkButton *>(QStringLiteral("link"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->text(), QStringLiteral("marrowgate.de"));
    EXPECT_EQ(link->toolTip(), QStringLiteral("marrowgate.de öffnen"));
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(workspace.transcript(), QStringList{QStringLiteral("openUrl(https://marrowgate.de)")});
    EXPECT_TRUE(about.isVisible());
    EXPECT_EQ(about.findChild<QMessageBox *>(QLatin1String(CannotOpenNotice::objectName)), nullptr);

    // Without a browser the click says so instead of doing nothing visible.
    workspace.opens = false;
    QTest::mouseClick(link, Qt::LeftButton);
    auto *notice = about.findChild<QMessageBox *>(QLatin1String(CannotOpenNotice::objectName));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), QStringLiteral("Auf diesem Rechner ist kein Browser eingerichtet, der „marrowgate.de“ öffnen könnte."));
    notice->close();
    QCoreApplication::setApplicationVersion(QString());
}

} // namespace
