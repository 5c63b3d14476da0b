#include "support/TestSupport.h"

#include "base/Brand.h"
#include "platform/fakes/FakeWorkspace.h"
#include "shell/style/LinkButton.h"
#include "windows/MarrowContent.h"
#include "windows/MarrowHintView.h"
#include "windows/MarrowView.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(MarrowContent, TextsNameTheFamilyAndTheMakersHost)
{
    EXPECT_TRUE(MarrowContent::headline().startsWith(Brand::marrowName + QStringLiteral(" – ")));
    EXPECT_EQ(MarrowContent::points().size(), 4);
    // The link names the host with its "www."; the hint's button the bare host.
    EXPECT_EQ(MarrowContent::linkToolTip(), QStringLiteral("www.marrowgate.de im Browser öffnen"));
    EXPECT_EQ(MarrowContent::linkAccessibleName(), QStringLiteral("Website www.marrowgate.de öffnen"));
    EXPECT_EQ(MarrowContent::hintTitle(), QStringLiteral("Quillmar gehört zur Marrowgate"));
    EXPECT_EQ(MarrowContent::hintDetail(), QStringLiteral("Werkzeuge für dieselbe Arbeit – alle auf dem eigenen Rechner."));
    EXPECT_EQ(MarrowContent::hintLaterTitle(), QStringLiteral("Später"));
    EXPECT_EQ(MarrowContent::hintOpenTitle(), QStringLiteral("marrowgate.de öffnen"));
}

class MarrowViewTest : public ::testing::Test {
protected:
    FakeWorkspace workspace;
    MarrowView view{workspace};

    void SetUp() override
    {
        view.show();
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
};

TEST_F(MarrowViewTest, EscapeAndCloseAskToCloseTheLinkOnlyOpensTheSite)
{
    QSignalSpy closing(&view, &MarrowView::closeRequested);
    QTest::mouseClick(view.findChild<LinkButton *>(QStringLiteral("link")), Qt::LeftButton);
    EXPECT_EQ(workspace.transcript(), QStringList{QStringLiteral("openUrl(https://marrowgate.de)")});
    EXPECT_EQ(closing.count(), 0);

    QTest::mouseClick(view.findChild<QPushButton *>(QStringLiteral("close")), Qt::LeftButton);
    EXPECT_EQ(closing.count(), 1);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    // Through the window, as a real key press: shortcuts are matched there.
    QTest::keyClick(view.windowHandle(), Qt::Key_Escape);
    // A shortcut presses the button visibly: the click follows a moment later.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return closing.count() == 2; }));
    EXPECT_EQ(workspace.transcript().size(), 1);
}

// At the window's fixed width the headline and the bullets wrap; none is cut off.
TEST_F(MarrowViewTest, HeadlineAndBulletsWrapAtTheFixedWidth)
{
    EXPECT_EQ(view.width(), MarrowView::fixedWidth);
    const QList<QLabel *> labels = view.findChildren<QLabel *>();
    int wrapping = 0;
    for (const QLabel *label : labels) {
        if (label->objectName() != QStringLiteral("headline") && label->objectName() != QStringLiteral("point"))
            continue;
        ++wrapping;
        EXPECT_TRUE(label->wordWrap());
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
        EXPECT_LE(label->geometry().right(), view.width());
    }
    EXPECT_EQ(wrapping, 1 + 4);
}

TEST(MarrowHintView, EachButtonAsksOnlyItsOwnThingAndTakesNoFocus)
{
    MarrowHintView card;
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    EXPECT_EQ(card.width(), MarrowHintView::fixedWidth);
    QSignalSpy opening(&card, &MarrowHintView::openRequested);
    QSignalSpy later(&card, &MarrowHintView::dismissRequested);
    auto *laterButton = card.findChild<QPushButton *>(QStringLiteral("later"));
    auto *openButton = card.findChild<QPushButton *>(QStringLiteral("open"));
    EXPECT_EQ(laterButton->text(), QStringLiteral("Später"));
    EXPECT_EQ(openButton->text(), QStringLiteral("marrowgate.de öffnen"));
    EXPECT_EQ(laterButton->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(openButton->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(laterButton, Qt::LeftButton);
    EXPECT_EQ(later.count(), 1);
    EXPECT_EQ(opening.count(), 0);
    QTest::mouseClick(openButton, Qt::LeftButton);
    EXPECT_EQ(later.count(), 1);
    EXPECT_EQ(opening.count(), 1);
    // Neither button opens anything itself: that is the coordinator's.
    EXPECT_TRUE(card.isVisible());
}

} // namespace
