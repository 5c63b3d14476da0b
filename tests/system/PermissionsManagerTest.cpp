#include "system/PermissionsManager.h"

#include "base/DiagnosticsLog.h"
#include "platform/core/MainThread.h"
#include "platform/fakes/FakeAccessibility.h"
#include "platform/fakes/FakePermissions.h"
#include "platform/fakes/FakeWorkspace.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QThread>

#include <thread>

namespace {

QString logText()
{
    DiagnosticsLog::flush();
    QFile file(DiagnosticsLog::filePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

class PermissionsManagerTest : public ::testing::Test {
protected:
    FakePermissions permissions;
    FakeAccessibility accessibility;
    FakeWorkspace workspace;
    PermissionsManager manager{permissions, accessibility, workspace};
};

TEST_F(PermissionsManagerTest, mapsPlatformAuthorisationToStates)
{
    using S = AuthorizationStatus;
    const struct {
        S status;
        PermissionState expected;
    } cases[] = {
        {S::authorized, PermissionState::granted},
        {S::notDetermined, PermissionState::notDetermined},
        {S::denied, PermissionState::denied},
        // Parental controls: shown like a refusal.
        {S::restricted, PermissionState::denied},
        {static_cast<S>(7), PermissionState::denied},
        {static_cast<S>(-1), PermissionState::denied},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.status));
        permissions.microphone = c.status;
        permissions.speech = c.status;
        EXPECT_EQ(manager.microphoneState(), c.expected);
        EXPECT_EQ(manager.speechState(), c.expected);
    }
}

TEST_F(PermissionsManagerTest, stateNamesAndGranted)
{
    const struct {
        PermissionState state;
        const char *raw;
        bool granted;
    } cases[] = {
        {PermissionState::granted, "granted", true},
        {PermissionState::denied, "denied", false},
        {PermissionState::notDetermined, "notDetermined", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(rawValue(c.state), QLatin1String(c.raw));
        EXPECT_EQ(isGranted(c.state), c.granted);
    }
    EXPECT_EQ(rawValue(PermissionsManager::SettingsPane::microphone), QStringLiteral("Privacy_Microphone"));
    EXPECT_EQ(rawValue(PermissionsManager::SettingsPane::speech), QStringLiteral("Privacy_SpeechRecognition"));
    EXPECT_EQ(rawValue(PermissionsManager::SettingsPane::accessibility), QStringLiteral("Privacy_Accessibility"));
}

TEST_F(PermissionsManagerTest, accessibilityIsGrantedOrDeniedNeverUndetermined)
{
    accessibility.trusted = false;
    EXPECT_FALSE(manager.isAccessibilityTrusted());
    EXPECT_EQ(manager.accessibilityState(), PermissionState::denied) << "before anybody asked";

    accessibility.requestGrants = true;
    EXPECT_TRUE(manager.requestAccessibility());
    EXPECT_EQ(manager.accessibilityState(), PermissionState::granted);

    // Already trusted: the request returns true and changes nothing.
    accessibility.requestGrants = false;
    EXPECT_TRUE(manager.requestAccessibility());
    EXPECT_TRUE(manager.isAccessibilityTrusted());
}

TEST_F(PermissionsManagerTest, refusedAccessibilityRequestReturnsFalse)
{
    accessibility.trusted = false;
    accessibility.requestGrants = false;
    EXPECT_FALSE(manager.requestAccessibility());
    EXPECT_EQ(accessibility.transcript().count(QStringLiteral("requestTrust")), 1);
}

// Completions reach the caller on the main thread in a later turn, however the platform answers.
TEST_F(PermissionsManagerTest, requestCompletionsArriveLaterOnTheMainThread)
{
    const struct {
        const char *name;
        bool answerAtOnce;
        bool grants;
    } cases[] = {
        {"answered inside the call, granted", true, true},
        {"answered inside the call, refused", true, false},
        {"answered later, granted", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        permissions.answerAtOnce = c.answerAtOnce;
        permissions.microphoneRequestGrants = c.grants;
        permissions.speechRequestResult = c.grants ? AuthorizationStatus::authorized : AuthorizationStatus::denied;
        std::optional<bool> microphone, speech;
        bool onMainThread = true;
        manager.requestMicrophone([&](bool granted) {
            microphone = granted;
            onMainThread = onMainThread && MainThread::isMainThread();
        });
        manager.requestSpeech([&](bool granted) {
            speech = granted;
            onMainThread = onMainThread && MainThread::isMainThread();
        });
        EXPECT_FALSE(microphone.has_value()) << "never inside the request";
        EXPECT_FALSE(speech.has_value());
        permissions.answerPending();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return microphone && speech; }));
        EXPECT_EQ(*microphone, c.grants);
        EXPECT_EQ(*speech, c.grants);
        EXPECT_TRUE(onMainThread);
    }
    EXPECT_EQ(manager.microphoneState(), PermissionState::granted) << "a later grant shows in the state";
}

TEST_F(PermissionsManagerTest, speechCompletionIsTrueOnlyForAuthorised)
{
    for (const auto status : {AuthorizationStatus::restricted, AuthorizationStatus::notDetermined,
                              AuthorizationStatus::denied, AuthorizationStatus::authorized}) {
        permissions.speechRequestResult = status;
        std::optional<bool> answer;
        manager.requestSpeech([&](bool granted) { answer = granted; });
        ASSERT_TRUE(TestSupport::waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, status == AuthorizationStatus::authorized) << int(status);
    }
}

class AnsweringFromAnotherThread : public FakePermissions {
public:
    void requestMicrophoneAccess(std::function<void(bool)> answer) override
    {
        std::thread([answer = std::move(answer)] { answer(true); }).detach();
    }
};

TEST(PermissionsManagerThreads, completionAnsweredOnAnotherThreadRunsOnTheMainThread)
{
    AnsweringFromAnotherThread permissions;
    FakeAccessibility accessibility;
    FakeWorkspace workspace;
    PermissionsManager manager(permissions, accessibility, workspace);
    std::optional<bool> onMainThread;
    manager.requestMicrophone([&](bool) { onMainThread = MainThread::isMainThread(); });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return onMainThread.has_value(); }));
    EXPECT_TRUE(*onMainThread);
}

TEST_F(PermissionsManagerTest, settingsLinksOpenTheDesktopsPageOrLog)
{
    using P = PermissionsManager::SettingsPane;
    manager.openSystemSettings(P::microphone);
    manager.openSystemSettings(P::speech);
    manager.openSystemSettings(P::accessibility);
    EXPECT_EQ(permissions.transcript(),
              (QStringList{QStringLiteral("openSettings(microphone)"), QStringLiteral("openSettings(speech)"),
                           QStringLiteral("openSettings(accessibility)")}));

    DiagnosticsLog::clear();
    permissions.settingsAvailable = false;
    manager.openSystemSettings(P::accessibility);
    EXPECT_TRUE(logText().contains(QStringLiteral("[permissions] Keine Systemeinstellungen für die Bedienungshilfen gefunden")));
    // The raw values are the design's page anchors, another platform's words: never in the log.
    EXPECT_FALSE(logText().contains(QStringLiteral("Privacy_")));
}

TEST_F(PermissionsManagerTest, secureInputOwner)
{
    workspace.running[321] = RunningApplication{321, QStringLiteral("KeePassXC"), QStringLiteral("org.keepassxc.KeePassXC")};
    const struct {
        const char *name;
        std::optional<qint64> pid;
        std::optional<SecureInputOwner> expected;
    } cases[] = {
        {"nobody", std::nullopt, std::nullopt},
        {"a running application", 321, SecureInputOwner{321, QStringLiteral("KeePassXC")}},
        {"an application that has ended", 555, SecureInputOwner{555, QStringLiteral("PID 555")}},
        {"zero", 0, std::nullopt},
        {"negative", -3, std::nullopt},
        {"beyond 32 bits", qint64(1) << 40, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        permissions.secureInputPid = c.pid;
        EXPECT_EQ(manager.secureInputOwner(), c.expected);
    }
    permissions.secureInput = true;
    EXPECT_TRUE(manager.isSecureInputEnabled());
}

} // namespace
