// A dictated text pasted into a real terminal emulator (Debian's sakura, a VTE terminal): the
// workspace knows it for a terminal by its desktop entry, the paste goes as Control+Shift+V, and
// the text stands at the shell's prompt, read back through AT-SPI.

#include "support/DesktopHarness.h"
#include "support/DesktopNeeds.h"
#include "support/InsertRun.h"
#include "support/LinuxInsertion.h"
#include "support/TestSupport.h"
#include "system/TextInserter.h"
#include "text/ContextDetector.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

using namespace std::chrono_literals;

namespace {

constexpr auto kTerminalStart = 20s;
constexpr auto kInsertion = 10s;

class TerminalInsertionDesktopTest : public ::testing::Test, protected LinuxInsertion {
protected:
    void SetUp() override
    {
        using Need = DesktopNeeds::Need;
        if (const auto why = DesktopNeeds::unmet({Need::harness, Need::trustedAccessibility, Need::xtest}))
            GTEST_SKIP() << *why;
        if (QStandardPaths::findExecutable(QStringLiteral("sakura")).isEmpty())
            GTEST_SKIP() << "no VTE terminal (sakura) installed";
        // A plain shell with a known prompt, so the line holds only the prompt and the paste.
        terminal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        terminal.start(QStringLiteral("sakura"),
                       {QStringLiteral("-x"), QStringLiteral("env PS1=$\\  bash --norc --noprofile")});
        ASSERT_TRUE(terminal.waitForStarted());
    }

    void TearDown() override
    {
        if (terminal.state() == QProcess::NotRunning)
            return;
        terminal.terminate();
        if (!terminal.waitForFinished(3000)) {
            terminal.kill();
            terminal.waitForFinished(3000);
        }
    }

    // The text of the terminal's focused element, as AT-SPI reads it.
    std::optional<QString> terminalText() const
    {
        const AccessibleElementRef element = context.focusedElement(qint32(terminal.processId()));
        return context.text(element);
    }

    QProcess terminal;
};

TEST_F(TerminalInsertionDesktopTest, TheTextArrivesAtThePrompt)
{
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            const auto front = workspace.frontmostApplication();
            return front && front->processIdentifier == qint32(terminal.processId());
        },
        kTerminalStart))
        << "the terminal never became the active window";
    const auto front = workspace.frontmostApplication();
    ASSERT_TRUE(front.has_value());
    EXPECT_EQ(front->bundleIdentifier, std::optional<QString>(QStringLiteral("sakura")));
    EXPECT_TRUE(front->isTerminal);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return terminalText().value_or(QString()).contains(QLatin1Char('$')); }, kTerminalStart))
        << "no prompt in the terminal's text: " << terminalText().value_or(QStringLiteral("(none)")).toStdString();

    const QString dictated = QStringLiteral("echo Betreuungsgericht");
    auto run = std::make_shared<InsertRun>();
    auto task = runInsert(&inserter, dictated, run);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return run->done; }, kInsertion));
    EXPECT_FALSE(run->error.has_value()) << run->error.value_or(QString()).toStdString();
    EXPECT_EQ(run->outcome, std::optional<TextInserter::Outcome>(TextInserter::Outcome::inserted));
    EXPECT_TRUE(terminalText().value_or(QString()).contains(QStringLiteral("$ ") + dictated))
        << terminalText().value_or(QStringLiteral("(none)")).toStdString();
}

} // namespace
