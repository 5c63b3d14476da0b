// Text insertion on a private desktop: the target program's fields, read back through AT-SPI, and
// the real CLIPBOARD, which this test process owns while the target pulls the text from it.

#include "support/DesktopHarness.h"
#include "support/DesktopNeeds.h"
#include "support/DesktopTarget.h"
#include "support/DesktopWindows.h"
#include "support/InsertRun.h"
#include "support/LinuxInsertion.h"
#include "support/LogReader.h"
#include "support/TestSupport.h"
#include "support/XTestKeys.h"
#include "system/TextInserter.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Outcome = TextInserter::Outcome;

namespace {

class TextInsertionDesktopTest : public ::testing::Test, protected LinuxInsertion {
protected:
    void SetUp() override
    {
        using Need = DesktopNeeds::Need;
        if (const auto why = DesktopNeeds::unmet({Need::harness, Need::trustedAccessibility, Need::xtest}))
            GTEST_SKIP() << *why;
        ASSERT_TRUE(target.start());
    }

    std::optional<Outcome> insert(const QString &text)
    {
        auto run = std::make_shared<InsertRun>();
        auto task = runInsert(&inserter, text, run);
        EXPECT_TRUE(TestSupport::waitUntil([&] { return run->done; }, 10s));
        EXPECT_FALSE(run->error.has_value()) << run->error.value_or(QString()).toStdString();
        return run->outcome;
    }

    DesktopTarget target;
};

TEST_F(TextInsertionDesktopTest, InsertsIntoSingleAndMultiLineFieldsAndVerifiesIt)
{
    const struct {
        const char *field;
        const char *before;
        const char *text;
    } cases[] = {
        {"line", "Betreff: ", "Anhörung am 5. März – Grüße"},
        {"text", "Aktenvermerk\n", "Herr Maier rief an.\nRückruf erbeten ✓"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        const QString field = QString::fromLatin1(c.field);
        ASSERT_TRUE(target.focus(field));
        ASSERT_TRUE(target.setValue(field, QString::fromUtf8(c.before)));
        EXPECT_EQ(insert(QString::fromUtf8(c.text)), Outcome::inserted);
        // At the cursor, which the target leaves at the end of a line edit and at the start of a
        // plain-text edit.
        const auto value = target.value(field);
        ASSERT_TRUE(value.has_value());
        EXPECT_TRUE(value->contains(QString::fromUtf8(c.text))) << value->toStdString();
        EXPECT_EQ(value->size(), QString::fromUtf8(c.before).size() + QString::fromUtf8(c.text).size());
    }
}

TEST_F(TextInsertionDesktopTest, PasswordFieldIsRefused)
{
    ASSERT_TRUE(target.focus(QStringLiteral("password")));
    EXPECT_EQ(insert(QStringLiteral("gesprochenes Geheimnis")), Outcome::notInserted);
    TestSupport::processEventsFor(300ms);
    EXPECT_EQ(target.value(QStringLiteral("password")), QString());
    EXPECT_EQ(pasteboard.data(0, QStringLiteral("text/plain")), QByteArray("gesprochenes Geheimnis"))
        << "the text waits on the clipboard instead";
}

TEST_F(TextInsertionDesktopTest, ClipboardComesBackWithItsPreviousContents)
{
    pasteboard.writeItems({{{QStringLiteral("text/plain"), "vorher"}, {QStringLiteral("text/html"), "<b>vorher</b>"}}});
    ASSERT_TRUE(target.focus(QStringLiteral("line")));
    ASSERT_TRUE(target.setValue(QStringLiteral("line"), QString()));
    EXPECT_EQ(insert(QStringLiteral("diktiert ")), Outcome::inserted);

    EXPECT_EQ(pasteboard.data(0, QStringLiteral("text/plain")), QByteArray("vorher"));
    EXPECT_EQ(pasteboard.data(0, QStringLiteral("text/html")), QByteArray("<b>vorher</b>"));
    // And another application pastes the old contents again.
    ASSERT_FALSE(poster.postPaste(KeyPoster::PasteKeys::controlV));
    EXPECT_TRUE(target.waitForValue(QStringLiteral("line"), QStringLiteral("diktiert vorher")))
        << target.lastChange(QStringLiteral("line")).toStdString();
}

TEST_F(TextInsertionDesktopTest, TwoDictationsInARowAreSeparatedByOneBlank)
{
    const QString field = QStringLiteral("line");
    ASSERT_TRUE(target.focus(field));
    ASSERT_TRUE(target.setValue(field, QString()));
    EXPECT_EQ(insert(QStringLiteral("Das hat er nicht getan.")), Outcome::inserted);
    EXPECT_EQ(insert(QStringLiteral("Wir sehen weiter.")), Outcome::inserted);
    EXPECT_TRUE(target.waitForValue(field, QStringLiteral("Das hat er nicht getan. Wir sehen weiter.")))
        << target.lastChange(field).toStdString();
}

// The window manager's window menu (Alt+Space in openbox) holds the keyboard: a paste would go to
// the menu, and the field could still be read unchanged or not at all.
TEST_F(TextInsertionDesktopTest, AnOpenWindowMenuGetsNoPasteAndTheTextIsNotTakenAsDelivered)
{
    XTestKeys keys;
    ASSERT_TRUE(keys.isOpen());
    const QString field = QStringLiteral("line");
    ASSERT_TRUE(target.focus(field));
    ASSERT_TRUE(target.setValue(field, QStringLiteral("vorher")));
    // The window menu is the active window's: until the window manager has made the freshly started
    // target active, Alt+Space opens nothing.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return DesktopWindows::activeWindowBelongsTo(target.pid()); }));
    // The first keys this test's XTest device sends switch the core keyboard to it: the server
    // announces a new key mapping, the window manager takes its key grabs off and on again while it
    // reads it, and a press that arrives in between is lost. So the menu is asked for until it holds
    // the keyboard.
    constexpr int kMenuAttempts = 5;
    const auto openWindowMenu = [&] {
        for (int attempt = 0; attempt < kMenuAttempts; ++attempt) {
            if (!keys.down(QStringLiteral("Alt_L")) || !keys.tap(QStringLiteral("space")) || !keys.up(QStringLiteral("Alt_L")))
                return false;
            if (TestSupport::waitUntil([&] { return poster.keyboardHeldElsewhere(); }, std::chrono::seconds(1)))
                return true;
        }
        return false;
    };
    if (!openWindowMenu())
        GTEST_SKIP() << "the window manager shows no window menu on Alt+Space";

    LogReader::clear();
    EXPECT_EQ(insert(QStringLiteral("Diktat ins Menü")), Outcome::notInserted);
    EXPECT_TRUE(LogReader::messages(QStringLiteral("insert"))
                    .contains(QStringLiteral("Ein anderes Programm hält die Tastatur (ein Menü ist offen) – Text nicht eingefügt.")));

    ASSERT_TRUE(keys.down(QStringLiteral("Escape")) && keys.up(QStringLiteral("Escape")));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !poster.keyboardHeldElsewhere(); })) << "the menu closes";
    EXPECT_EQ(target.value(field), QStringLiteral("vorher"));
}

} // namespace
