// The field probe against another program's focused field, through the real AT-SPI and X11
// services. The countdown runs on a fake clock; the reading is real.

#include "shell/selftest/FieldProbe.h"

#include "platform/fakes/FakeClock.h"
#include "platform/fakes/FakePermissions.h"
#include "platform/linux/atspi/AccessibilityAtspi.h"
#include "platform/linux/workspace/WorkspaceLinux.h"
#include "platform/linux/x11/ActiveWindowX11.h"
#include "system/PermissionsManager.h"

#include "SelfTestSupport.h"
#include "support/DesktopHarness.h"
#include "support/DesktopNeeds.h"
#include "support/DesktopTarget.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString kText = QStringLiteral("Aktenvermerk vom Montag\nDer Betreute wurde besucht.");

} // namespace

TEST(FieldProbeDesktop, TheTargetsFocusedFieldIsReadable)
{
    if (const auto why = DesktopNeeds::unmet({DesktopNeeds::Need::harness, DesktopNeeds::Need::accessibilityBus}))
        GTEST_SKIP() << *why;
    AccessibilityAtspi accessibility;
    WorkspaceLinux workspace{std::make_unique<ActiveWindowX11>()};
    // Accessibility trust comes from the AT-SPI backend; microphone and speech do not matter here.
    FakePermissions permissionsService;
    PermissionsManager permissions{permissionsService, accessibility, workspace};
    DesktopTarget target;
    ASSERT_TRUE(target.start());
    ASSERT_TRUE(target.setValue(QStringLiteral("text"), kText));
    ASSERT_TRUE(target.focus(QStringLiteral("text")));
    // The toolkit tells the bus about the focus a little later.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        const AccessibilityResult<AccessibleElementRef> focused = accessibility.focusedElement();
        return focused && *focused;
    }));

    SelfTestSupport::clearLog();
    FakeClock clock;
    FieldProbe probe(accessibility, permissions, workspace, clock);
    bool done = false;
    [](FieldProbe &probe, bool &done) -> QCoro::Task<> {
        co_await probe.run();
        done = true;
    }(probe, done);
    clock.advance(FieldProbe::countdown * 1s);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return done; }));

    const QString readOut = QStringLiteral("lesbar, ") + QString::number(kText.size())
        + QStringLiteral(" Zeichen, beginnt mit „Aktenvermerk vom Montag⏎…“");
    const QStringList logged = SelfTestSupport::entries(QStringLiteral("feldprobe"));
    EXPECT_TRUE(logged.contains(QStringLiteral("Programm: quillmar-desktop-target"))) << qPrintable(logged.join('\n'));
    EXPECT_TRUE(logged.contains(QStringLiteral("Rolle: text, Unterrolle: –"))) << qPrintable(logged.join('\n'));
    EXPECT_TRUE(logged.contains(QStringLiteral("AT-SPI-Text (ganzer Inhalt): ") + readOut)) << qPrintable(logged.join('\n'));
    EXPECT_TRUE(logged.contains(QStringLiteral("AT-SPI-Text (Bereich): ") + readOut)) << qPrintable(logged.join('\n'));
    EXPECT_EQ(logged.last(), QStringLiteral("ERGEBNIS: Feld ist lesbar. Die Korrekturbeobachtung funktioniert hier."));
}
