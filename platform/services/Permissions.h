#pragma once

#include <QString>

#include <functional>
#include <optional>

// The platform's answer to "may we use this?", numbered as the callers expect: anything outside
// these four values counts as refused.
enum class AuthorizationStatus : int { notDetermined = 0, restricted = 1, denied = 2, authorized = 3 };

// Where a settings link should lead.
enum class SettingsPage { microphone, speech, accessibility };

// The platform side of the permissions: microphone and speech-recognition authorisation, secure
// keyboard input, and the desktop's own settings pages. (Accessibility trust lives with the
// accessibility service.)
//
// On Linux nothing asks the user: the microphone is authorised when an input device exists and can
// be opened, speech recognition when a recogniser model is installed. Linux has no secure input;
// what comes nearest is another program holding the whole keyboard, which X11 shows by refusing a
// test grab and Wayland shows nobody.
class Permissions {
public:
    virtual ~Permissions() = default;

    virtual AuthorizationStatus microphoneAuthorization() const = 0;
    // The answer may come on any thread, at once or later.
    virtual void requestMicrophoneAccess(std::function<void(bool granted)> answer) = 0;
    virtual AuthorizationStatus speechAuthorization() const = 0;
    virtual void requestSpeechAuthorization(std::function<void(AuthorizationStatus)> answer) = 0;
    // Why speech cannot be recognized and what to install, in the words the dictation's own
    // refusal uses; empty when it can be, or when the platform has nothing to say.
    virtual QString speechAdvice() const { return {}; }

    // Whether this desktop shows the program that another holds the keyboard; where it does not,
    // isSecureInputEnabled() is always false and says nothing.
    virtual bool detectsSecureInput() const = 0;
    virtual bool isSecureInputEnabled() const = 0;
    // The process that holds secure input, as the session reports it (unchecked).
    virtual std::optional<qint64> secureInputProcess() const = 0;

    // Opens the desktop's settings for the page; false when the desktop has none.
    virtual bool openSettings(SettingsPage page) = 0;
};
