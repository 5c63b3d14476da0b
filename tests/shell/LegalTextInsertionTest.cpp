#include "support/TestSupport.h"

#include "app/Notifier.h"
#include "platform/fakes/FakeNotifications.h"
#include "platform/fakes/FakeWorkspace.h"
#include "shell/coordinator/LegalTextInsertion.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

RunningApplication editor()
{
    return RunningApplication{4711, QStringLiteral("Texteditor"), QStringLiteral("org.example.Editor")};
}

const QString kText = QStringLiteral("§ 1814 BGB – Voraussetzungen\n(1) Kann ein Volljähriger …");

// The insertion with a fake desktop, a controller that notes what it pastes and where, and a
// clipboard that notes what is left on it.
struct Rig {
    FakeWorkspace workspace;
    FakeNotifications notifications;
    Notifier notifier{notifications};
    bool controllerPresent = true;
    QStringList pasted;
    QStringList clipboard;
    // The application in front when the controller pastes.
    std::optional<RunningApplication> frontAtPaste;
    LegalTextInsertion insertion{workspace,
                                 [this](const QString &text) {
                                     if (!controllerPresent)
                                         return false;
                                     pasted << text;
                                     frontAtPaste = workspace.frontmostApplication();
                                     return true;
                                 },
                                 [this](const QString &text) { clipboard << text; }, notifier};

    bool runToEnd()
    {
        bool done = false;
        auto task = [](LegalTextInsertion &insertion, bool &done) -> QCoro::Task<> {
            co_await insertion.run(kText);
            done = true;
        }(insertion, done);
        return TestSupport::waitUntil([&] { return done; });
    }
};

TEST(LegalTextInsertion, GoesBackToTheRememberedApplicationBeforeThePaste)
{
    Rig rig;
    // Our window is in front: the user just clicked its button.
    rig.workspace.frontmost = RunningApplication{1, QStringLiteral("Quillmar"), std::nullopt};
    rig.workspace.lastOther = editor();
    ASSERT_TRUE(rig.runToEnd());
    EXPECT_EQ(rig.workspace.transcript(), QStringList{QStringLiteral("activate(Texteditor)")});
    EXPECT_EQ(rig.pasted, QStringList{kText});
    EXPECT_EQ(rig.frontAtPaste, editor()) << "the paste must go to the editor, not to our window";
    EXPECT_TRUE(rig.clipboard.isEmpty());
    EXPECT_TRUE(rig.notifications.posted.isEmpty());
}

TEST(LegalTextInsertion, WithoutAReachableApplicationTheTextWaitsOnTheClipboardWithANotice)
{
    const struct Case {
        const char *name;
        std::optional<RunningApplication> remembered;
        bool activates;
        bool controllerPresent;
        QStringList transcript;
    } cases[] = {
        {"no application remembered", std::nullopt, true, true, {}},
        {"activation fails", editor(), false, true, {QStringLiteral("activate(Texteditor)")}},
        {"controller gone meanwhile", editor(), true, false, {QStringLiteral("activate(Texteditor)")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.workspace.lastOther = c.remembered;
        rig.workspace.activates = c.activates;
        rig.controllerPresent = c.controllerPresent;

        ASSERT_TRUE(rig.runToEnd());
        EXPECT_EQ(rig.workspace.transcript(), c.transcript);
        EXPECT_TRUE(rig.pasted.isEmpty());
        EXPECT_EQ(rig.clipboard, QStringList{kText}) << "never lost";
        ASSERT_EQ(rig.notifications.posted.size(), 1);
        EXPECT_EQ(rig.notifications.posted[0].title, QStringLiteral("Gesetzestext nicht eingefügt"));
        EXPECT_EQ(rig.notifications.posted[0].body,
                  QStringLiteral("Kein Zielprogramm gefunden – der Gesetzestext liegt in der Zwischenablage."));
    }
}

} // namespace
