// Microphone permission on a real sound server: granted while the input device opens, and not
// refused when there is none.

#include "platform/fakes/FakeSpeechRecognizer.h"
#include "platform/linux/permissions/PermissionsLinux.h"
#include "support/DesktopHarness.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QAudioDevice>
#include <QMediaDevices>

namespace {

TEST(PermissionsLinuxDesktop, microphoneFollowsTheInputDevices)
{
    if (!DesktopHarness::inside() || !DesktopHarness::hasMicrophone())
        GTEST_SKIP() << "no virtual microphone";
    FakeSpeechRecognizerService recognizer;
    PermissionsLinux permissions{recognizer};
    EXPECT_TRUE(TestSupport::waitUntil([&] { return permissions.microphoneAuthorization() == AuthorizationStatus::authorized; }));
    std::optional<bool> granted;
    permissions.requestMicrophoneAccess([&](bool answer) { granted = answer; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return granted.has_value(); }));
    EXPECT_TRUE(*granted);

    // Without any input device nothing is refused: the recorder says there is no microphone.
    QFile module(qEnvironmentVariable("QUILLMAR_DESKTOP_DIR") + QStringLiteral("/mic.module"));
    ASSERT_TRUE(module.open(QIODevice::ReadOnly));
    const QString id = QString::fromUtf8(module.readAll()).trimmed();
    ASSERT_TRUE(DesktopHarness::run(QStringLiteral("pactl"), {QStringLiteral("unload-module"), id}).has_value());
    ASSERT_TRUE(TestSupport::waitUntil([] { return QMediaDevices::audioInputs().isEmpty(); }));
    EXPECT_EQ(permissions.microphoneAuthorization(), AuthorizationStatus::authorized);
    granted.reset();
    permissions.requestMicrophoneAccess([&](bool answer) { granted = answer; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return granted.has_value(); }));
    EXPECT_TRUE(*granted);

    ASSERT_TRUE(DesktopHarness::resetMicrophone());
    EXPECT_TRUE(TestSupport::waitUntil([&] { return permissions.microphoneAuthorization() == AuthorizationStatus::authorized; }));
}

} // namespace
