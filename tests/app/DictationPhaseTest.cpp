#include "app/DictationPhase.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(DictationPhase, TextsSymbolsAndBusyFlags)
{
    struct Case {
        DictationPhase phase;
        bool busy;
        const char *status;
        const char *symbol;
    };
    const Case cases[] = {
        {DictationPhase::notice(QStringLiteral("Nichts gehört")), false, "Nichts gehört", "info.circle"},
        {DictationPhase::error(QStringLiteral("Mikrofon-Zugriff fehlt")), false, "Mikrofon-Zugriff fehlt", "exclamationmark.triangle"},
        {DictationPhase::idle(), false, "Bereit", "mic"},
        {DictationPhase::recording(), true, "Aufnehmen", "mic.fill"},
        {DictationPhase::transcribing(), true, "Transkribieren", "waveform"},
        {DictationPhase::enhancing(), true, "Nachbearbeiten", "sparkles"},
        {DictationPhase::inserting(), true, "Einfügen", "text.cursor"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.phase.isBusy(), c.busy) << c.status;
        EXPECT_EQ(c.phase.statusText(), QString::fromUtf8(c.status));
        EXPECT_EQ(c.phase.symbolName(), QString::fromUtf8(c.symbol));
    }
    EXPECT_EQ(DictationPhase(), DictationPhase::idle());
}

TEST(DictationPhase, EqualityComparesCaseAndMessage)
{
    EXPECT_EQ(DictationPhase::notice(QStringLiteral("a")), DictationPhase::notice(QStringLiteral("a")));
    EXPECT_NE(DictationPhase::notice(QStringLiteral("a")), DictationPhase::notice(QStringLiteral("b")));
    EXPECT_NE(DictationPhase::notice(QStringLiteral("a")), DictationPhase::error(QStringLiteral("a")));
    EXPECT_EQ(DictationPhase::idle(), DictationPhase::idle());
}
