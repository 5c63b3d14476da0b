// Microphone permission on a real sound server: granted while an input device can be opened.

#include "platform/linux/PermissionsLinux.h"
#include "support/DesktopHarness.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

TEST(PermissionsLinuxDesktop, microphoneFollowsTheInputDevices)
{
    if (!DesktopHarness::inside() || !DesktopHarness::hasMicrophone())
        GTEST_SKIP() << "no virtual microphone";
    PermissionsLinux permissions;
    EXPECT_TRUE(TestSupport::waitUntil([&] { return permissions.microphoneAuthorization() == AuthorizationStatus::authorized; }));
    std::optional<bool> granted;
    permissions.requestMicrophoneAccess([&](bool answer) { granted = answer; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return granted.has_value(); }));
    EXPECT_TRUE(*granted);

    // Without any input device there is nothing to grant.
    QFile module(qEnvironmentVariable("QUILLMAR_DESKTOP_DIR") + QStringLiteral("/mic.module"));
    ASSERT_TRUE(module.open(QIODevice::ReadOnly));
    const QString id = QString::fromUtf8(module.readAll()).trimmed();
    ASSERT_TRUE(DesktopHarness::run(QStringLiteral("pactl"), {QStringLiteral("unload-module"), id}).has_value());
    EXPECT_TRUE(TestSupport::waitUntil([&] { return permissions.microphoneAuthorization() == AuthorizationStatus::denied; }));
    granted.reset();
    permissions.requestMicrophoneAccess([&](bool answer) { granted = answer; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return granted.has_value(); }));
    EXPECT_FALSE(*granted);

    ASSERT_TRUE(DesktopHarness::resetMicrophone());
    EXPECT_TRUE(TestSupport::waitUntil([&] { return permissions.microphoneAuthorization() == AuthorizationStatus::authorized; }));
}

} // namespace
