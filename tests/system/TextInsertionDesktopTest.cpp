// Text insertion on a private desktop: the target program's fields, read back through AT-SPI, and
// the real CLIPBOARD, which this test process owns while the target pulls the text from it.

#include "support/DesktopHarness.h"
#include "support/DesktopNeeds.h"
#include "support/DesktopTarget.h"
#include "support/InsertRun.h"
#include "support/LinuxInsertion.h"
#include "support/TestSupport.h"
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
    ASSERT_TRUE(poster.postPaste(KeyPoster::PasteKeys::controlV));
    EXPECT_TRUE(target.waitForValue(QStringLiteral("line"), QStringLiteral("diktiert vorher")))
        << target.lastChange(QStringLiteral("line")).toStdString();
}

} // namespace
