#pragma once

// The program as a process of its own, the way the desktop tests of this folder run it: the
// settings file it reads at start, and its end when a test is over.

#include "app/AppSettings.h"
#include "platform/core/SettingsDomain.h"

#include "support/DesktopHarness.h"
#include "support/XTestKeys.h"

#include <QProcess>

namespace ProgramUnderTest {

constexpr int kEndTimeoutMs = 5000;

// Writes the settings file the program reads (this process has the same HOME): set up already,
// never the law portal or the update feed, English dictation on a held right Control key, from
// the harness's microphone.
inline void presetSettings()
{
    const auto defaults = AppSettings::openStandardDomain();
    AppSettings settings(*defaults);
    settings.hasCompletedOnboarding = true;
    settings.updateLawsAutomatically = false;
    settings.checkForUpdatesAtLaunch = false;
    settings.language = DictationLanguage::english;
    settings.engine = TranscriptionEngine::pocketSphinx;
    settings.hotkey = HotkeyConfig{HotkeyConfig::Mode::holdModifier, ModifierKey::rightControl, ComboHotkey::altSpace};
    if (DesktopHarness::hasMicrophone())
        settings.inputDeviceUID = QString::fromUtf8(DesktopHarness::microphoneId());
}

// Lets go of the hotkey and ends a program the test left running.
inline void end(QProcess &program, XTestKeys &keys)
{
    keys.up(QStringLiteral("Control_R"));
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished(kEndTimeoutMs);
    }
}

} // namespace ProgramUnderTest
