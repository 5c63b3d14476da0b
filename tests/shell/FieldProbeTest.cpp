#include "shell/selftest/FieldProbe.h"

#include "platform/fakes/FakeAccessibility.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/FakePermissions.h"
#include "platform/fakes/FakeWorkspace.h"
#include "system/PermissionsManager.h"

#include "SelfTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString kCategory = QStringLiteral("feldprobe");
const QString kStart =
    QStringLiteral("Start. Klicken Sie jetzt in das Textfeld, das geprüft werden soll – 8 Sekunden.");

class FieldProbeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SelfTestSupport::clearLog();
        workspace.frontmost = RunningApplication{4711, QStringLiteral("Mousepad"), QStringLiteral("org.xfce.mousepad")};
    }

    // Runs the probe through its countdown; the log's entries afterwards.
    QStringList probe()
    {
        accessibility.clearTranscript();
        bool done = false;
        [](FieldProbe &probe, bool &done) -> QCoro::Task<> {
            co_await probe.run();
            done = true;
        }(fieldProbe, done);
        // Nothing is read before the countdown is over.
        clock.advance(FieldProbe::countdown * 1s - 1ms);
        EXPECT_FALSE(done);
        EXPECT_FALSE(accessibility.transcript().contains(QStringLiteral("focusedElement")));
        clock.advance(1ms);
        EXPECT_TRUE(TestSupport::waitUntil([&] { return done; }));
        return SelfTestSupport::entries(kCategory);
    }

    std::shared_ptr<FakeAccessibleElement> focus(const QString &name)
    {
        auto element = accessibility.makeElement(name);
        accessibility.setFocus(element);
        return element;
    }

    FakeAccessibility accessibility;
    FakePermissions permissionsService;
    FakeWorkspace workspace;
    PermissionsManager permissions{permissionsService, accessibility, workspace};
    FakeClock clock;
    FieldProbe fieldProbe{accessibility, permissions, workspace, clock};
};

} // namespace

TEST_F(FieldProbeTest, ReadOutShowsLengthAndTheFirstCharactersOnOneLine)
{
    struct Case {
        std::optional<QString> text;
        QString readOut;
    };
    const Case cases[] = {
        {std::nullopt, QStringLiteral("nicht lesbar")},
        {QString(), QStringLiteral("lesbar, 0 Zeichen, beginnt mit „…“")},
        {QStringLiteral("Kurz"), QStringLiteral("lesbar, 4 Zeichen, beginnt mit „Kurz…“")},
        {QStringLiteral("\nSehr geehrte Damen und Herren,\nwir bitten"),
         QStringLiteral("lesbar, 42 Zeichen, beginnt mit „⏎Sehr geehrte Damen und …“")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.readOut.toStdString());
        EXPECT_EQ(FieldProbe::readOut(c.text), c.readOut);
    }
}

TEST_F(FieldProbeTest, AReadableFieldIsReportedWithItsTextAndTheProgram)
{
    auto field = focus(QStringLiteral("Brief"));
    field->setField(AccessibleRole::textArea, QStringLiteral("Sehr geehrte Damen und Herren,\nanbei"));
    field->roleName = QStringLiteral("text");

    EXPECT_EQ(probe(), QStringList({kStart, QStringLiteral("noch 8 s…"), QStringLiteral("noch 4 s…"),
                                    QStringLiteral("Programm: Mousepad"),
                                    QStringLiteral("Rolle: text, Unterrolle: –"),
                                    QStringLiteral("Zeichenzahl: 36"),
                                    QStringLiteral("AT-SPI-Text (ganzer Inhalt): lesbar, 36 Zeichen, beginnt mit „Sehr geehrte Damen und H…“"),
                                    QStringLiteral("AT-SPI-Text (Bereich): lesbar, 36 Zeichen, beginnt mit „Sehr geehrte Damen und H…“"),
                                    QStringLiteral("ERGEBNIS: Feld ist lesbar. Die Korrekturbeobachtung funktioniert hier.")}));
}

TEST_F(FieldProbeTest, AFieldReadableOnlyByRangeStillCounts)
{
    auto field = focus(QStringLiteral("Web"));
    field->setField(AccessibleRole::searchField, QStringLiteral("Suche"));
    field->roleName = QStringLiteral("entry");
    field->wholeTextError = AccessibilityError::unsupported;

    const QStringList logged = probe();
    EXPECT_TRUE(logged.contains(QStringLiteral("Rolle: entry, Unterrolle: Suchfeld")));
    EXPECT_TRUE(logged.contains(QStringLiteral("AT-SPI-Text (ganzer Inhalt): nicht lesbar")));
    EXPECT_TRUE(logged.contains(QStringLiteral("AT-SPI-Text (Bereich): lesbar, 5 Zeichen, beginnt mit „Suche…“")));
    EXPECT_EQ(logged.last(), QStringLiteral("ERGEBNIS: Feld ist lesbar. Die Korrekturbeobachtung funktioniert hier."));
}

TEST_F(FieldProbeTest, AnUnreadableFieldNamesTheProgramInItsVerdict)
{
    auto field = focus(QStringLiteral("Leinwand"));
    field->role = AccessibleRole::unknown;
    workspace.frontmost->localizedName.reset();

    const QStringList logged = probe();
    EXPECT_EQ(logged.mid(3),
              QStringList({QStringLiteral("Programm: unbekannt"), QStringLiteral("Rolle: –, Unterrolle: –"),
                           QStringLiteral("Zeichenzahl: nicht angegeben"),
                           QStringLiteral("AT-SPI-Text (ganzer Inhalt): nicht lesbar"),
                           QStringLiteral("AT-SPI-Text (Bereich): nicht lesbar"),
                           QStringLiteral("ERGEBNIS: Feld gibt seinen Inhalt nicht heraus. In unbekannt kann nicht "
                                          "mitgelernt werden; Begriffe lassen sich unter Einstellungen → "
                                          "Fachwortschatz von Hand eintragen.")}));
}

TEST_F(FieldProbeTest, NoFieldOrNoTrustEndsWithOneResultLine)
{
    struct Case {
        const char *name;
        bool trusted;
        std::optional<AccessibilityResult<AccessibleElementRef>> focused;
        QString result;
    };
    const Case cases[] = {
        {"no focused element", true, AccessibilityError::noValue,
         QStringLiteral("ERGEBNIS: Kein fokussiertes Element (Fehlercode -25212: kein Wert).")},
        {"a call that succeeds without an element", true, AccessibleElementRef(),
         QStringLiteral("ERGEBNIS: Kein fokussiertes Element (Fehlercode 0: kein Fehler).")},
        {"not trusted", false, std::nullopt,
         QStringLiteral("ERGEBNIS: Keine Bedienungshilfen-Freigabe. Ohne sie kann kein Feld gelesen werden.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SelfTestSupport::clearLog();
        accessibility.trusted = c.trusted;
        if (c.focused)
            accessibility.focus = *c.focused;
        EXPECT_EQ(probe(), QStringList({kStart, QStringLiteral("noch 8 s…"), QStringLiteral("noch 4 s…"), c.result}));
    }
}
