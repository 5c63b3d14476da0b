// "An Cursorposition einfügen" on a private desktop: the click brings the law lookup window to the
// front, yet the section must arrive in the field the user worked in before, in another program.

#include "support/DesktopHarness.h"
#include "support/DesktopNeeds.h"
#include "support/DesktopTarget.h"
#include "support/LinuxInsertion.h"
#include "support/TestSupport.h"

#include "app/Notifier.h"
#include "legal/LegalCorpus.h"
#include "platform/fakes/FakeNotifications.h"
#include "shell/coordinator/LegalTextInsertion.h"
#include "system/TextInserter.h"
#include "windows/LegalLookupModel.h"
#include "windows/LegalLookupView.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class LegalLookupInsertionDesktopTest : public ::testing::Test, protected LinuxInsertion {
protected:
    void SetUp() override
    {
        using Need = DesktopNeeds::Need;
        if (const auto why = DesktopNeeds::unmet({Need::harness, Need::trustedAccessibility, Need::xtest, Need::windowManager}))
            GTEST_SKIP() << *why;
        if (LegalCorpus::shared().laws().isEmpty())
            GTEST_SKIP() << "the built-in corpus holds no laws (built without the law documents)";
        ASSERT_TRUE(target.start());
    }

    // Opens the lookup window as the program does: a top-level window that takes the focus.
    void openLookup()
    {
        auto owned = std::make_unique<LegalLookupModel>(
            LegalCorpus::shared(), pasteboard, Clock::system(),
            LegalLookupModel::Insertion{[] { return true; }, [this](const QString &text) { returning.insert(text); }});
        model = owned.get();
        view = std::make_unique<LegalLookupView>(std::move(owned));
        view->setWindowTitle(QStringLiteral("Gesetze nachschlagen – BGB und FamFG"));
        view->resize(820, 520);
        view->show();
        view->raise();
        view->activateWindow();
        ASSERT_TRUE(TestSupport::waitUntil([&] {
            const auto front = workspace.frontmostApplication();
            return QApplication::activeWindow() == view.get() && front
                && front->processIdentifier == QCoreApplication::applicationPid();
        })) << "the lookup window did not come forward";
    }

    // Searches as the user does, and waits for the section to be shown.
    void search(const QString &text)
    {
        auto *field = view->findChild<QLineEdit *>(QStringLiteral("lawSearch"));
        ASSERT_TRUE(field);
        field->setFocus();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return model->selection().has_value(); }));
    }

    void pressInsert()
    {
        auto *insert = view->findChild<QPushButton *>(QStringLiteral("lawInsert"));
        ASSERT_TRUE(insert);
        ASSERT_TRUE(insert->isEnabled());
        QTest::mouseClick(insert, Qt::LeftButton);
    }

    FakeNotifications notifications;
    Notifier notifier{notifications};

    // What the controller does with a law text: insert it at the cursor of the program in front.
    std::optional<TextInserter::Outcome> outcome;
    // How often the controller was asked to insert, counted when it is asked.
    int insertionsAsked = 0;
    QCoro::Task<> controllerInsert(QString text)
    {
        outcome = co_await inserter.insert(std::move(text));
    }
    LegalTextInsertion returning{workspace,
                                 [this](const QString &text) {
                                     ++insertionsAsked;
                                     controllerInsert(text);
                                     return true;
                                 },
                                 [this](const QString &text) { inserter.placeInPasteboard(text); }, notifier};

    DesktopTarget target;
    LegalLookupModel *model = nullptr;
    std::unique_ptr<LegalLookupView> view;
};

TEST_F(LegalLookupInsertionDesktopTest, TheSectionArrivesInTheFieldTheUserWorkedIn)
{
    const QString field = QStringLiteral("text");
    ASSERT_TRUE(target.focus(field));
    ASSERT_TRUE(target.setValue(field, QString()));
    pasteboard.writeItems({{{QStringLiteral("text/plain"), "vorher"}}});

    openLookup();
    search(QStringLiteral("1814 BGB"));
    ASSERT_EQ(model->selection()->section.label, QStringLiteral("§ 1814"));
    const QString expected = LegalLookupModel::fullText(*model->selection());
    pressInsert();

    EXPECT_TRUE(target.waitForValue(field, expected, 10s)) << target.lastChange(field).toStdString();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome.has_value(); }, 10s));
    EXPECT_EQ(*outcome, TextInserter::Outcome::inserted);
    const auto front = workspace.frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->processIdentifier, target.pid());
    EXPECT_EQ(view->findChild<QLineEdit *>(QStringLiteral("lawSearch"))->text(), QStringLiteral("1814 BGB"))
        << "nothing was pasted into the lookup window";
    EXPECT_EQ(pasteboard.data(0, QStringLiteral("text/plain")), QByteArray("vorher")) << "clipboard restored";
    EXPECT_TRUE(notifications.posted.isEmpty());
}

// A section inserted after a word gets one blank, as a dictation does: "gesare. § 1814 BGB".
TEST_F(LegalLookupInsertionDesktopTest, TheSectionAfterAWordGetsOneBlank)
{
    const QString field = QStringLiteral("text");
    ASSERT_TRUE(target.focus(field));
    ASSERT_TRUE(target.setValue(field, QStringLiteral("gesare.")));
    ASSERT_TRUE(target.moveCaretToEnd(field));

    openLookup();
    search(QStringLiteral("1814 BGB"));
    const QString section = LegalLookupModel::fullText(*model->selection());
    ASSERT_TRUE(section.startsWith(QStringLiteral("§ 1814 BGB")));
    pressInsert();

    const QString expected = QStringLiteral("gesare. ") + section;
    EXPECT_TRUE(target.waitForValue(field, expected, 10s)) << target.lastChange(field).toStdString();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome.has_value(); }, 10s));
    EXPECT_EQ(*outcome, TextInserter::Outcome::inserted);
}

TEST_F(LegalLookupInsertionDesktopTest, WhenTheProgramHasClosedTheTextWaitsOnTheClipboard)
{
    ASSERT_TRUE(target.focus(QStringLiteral("line")));
    openLookup();
    target.stop();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !workspace.lastOtherApplication().has_value(); }))
        << "a closed window is no target";

    search(QStringLiteral("1814 BGB"));
    const QString expected = LegalLookupModel::fullText(*model->selection());
    pressInsert();

    // The notice is the insertion's last step: by then it has decided against the paste.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !notifications.posted.isEmpty(); }));
    EXPECT_EQ(notifications.posted[0].body, LegalTextInsertion::noTargetNotice);
    EXPECT_EQ(pasteboard.data(0, QStringLiteral("text/plain")), expected.toUtf8());
    EXPECT_EQ(insertionsAsked, 0) << "nothing is pasted into our own window";
    EXPECT_FALSE(outcome.has_value());
}

} // namespace
