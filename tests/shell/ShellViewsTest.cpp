#include "support/TestSupport.h"

#include "shell/panels/CorrectionSuggestionView.h"
#include "shell/style/CannotOpenNotice.h"
#include "shell/style/LinkButton.h"
#include "system/CorrectionSuggestion.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(CorrectionSuggestionView, ShowsBothWordsVerbatimAndEachButtonAsksOnlyItsOwnThing)
{
    const CorrectionSuggestion suggestion(QStringLiteral("frau von der"), QStringLiteral("Vonderlinde"),
                                          QStringLiteral("Mail"));
    const CorrectionSuggestionContent content = CorrectionSuggestionContent::of(suggestion);
    EXPECT_EQ(content.title, QStringLiteral("Ins Wörterbuch übernehmen?"));
    EXPECT_EQ(content.dismissTitle, QStringLiteral("Nein"));
    EXPECT_EQ(content.acceptTitle, QStringLiteral("Übernehmen"));

    CorrectionSuggestionView card(suggestion);
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    const auto *recognized = card.findChild<QLabel *>(QStringLiteral("recognized"));
    EXPECT_EQ(recognized->text(), QStringLiteral("frau von der"));
    EXPECT_TRUE(recognized->font().strikeOut());
    EXPECT_EQ(recognized->textFormat(), Qt::PlainText);
    EXPECT_EQ(card.findChild<QLabel *>(QStringLiteral("corrected"))->text(), QStringLiteral("Vonderlinde"));
    EXPECT_EQ(card.width(), CorrectionSuggestionView::fixedWidth);

    QSignalSpy accepted(&card, &CorrectionSuggestionView::acceptRequested);
    QSignalSpy dismissed(&card, &CorrectionSuggestionView::dismissRequested);
    auto *no = card.findChild<QPushButton *>(QStringLiteral("dismiss"));
    auto *yes = card.findChild<QPushButton *>(QStringLiteral("accept"));
    // The card's panel never takes the focus; its buttons must not want it either.
    EXPECT_EQ(no->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(yes->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(no, Qt::LeftButton);
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_EQ(accepted.count(), 0);
    QTest::mouseClick(yes, Qt::LeftButton);
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_EQ(accepted.count(), 1);
}

} // namespace
