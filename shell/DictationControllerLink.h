#pragma once

#include "app/DictationControllerState.h"

#include <QString>

#include <memory>

class DictationHistory;

// The dictation controller as the shell sees it: its published state and the operations the menu,
// the overlay and the windows call. The shell never names the controller class itself, so the
// views can be built and tested against any object of the same surface.
class DictationControllerLink {
public:
    virtual ~DictationControllerLink() = default;

    virtual DictationControllerState &state() = 0;
    // Read on every tick of the overlay's clock, so the time shown never lags the recording.
    virtual double recordingDuration() = 0;

    virtual void toggleDictation() = 0;
    virtual void cancelDictation() = 0;
    virtual void writeDiagnostics() = 0;
    virtual void installHotkey() = 0;
    virtual void insertLegalText(const QString &text) = 0;
    virtual DictationHistory &history() = 0;
};

// The link to one controller object; it must outlive the link.
template <typename Controller>
class DictationControllerLinkFor final : public DictationControllerLink {
public:
    explicit DictationControllerLinkFor(Controller &controller) : m_controller(controller) {}

    DictationControllerState &state() override { return m_controller; }
    double recordingDuration() override { return m_controller.recordingDuration(); }

    void toggleDictation() override { m_controller.toggleDictation(); }
    void cancelDictation() override { m_controller.cancelDictation(); }
    void writeDiagnostics() override { m_controller.writeDiagnostics(); }
    void installHotkey() override { m_controller.installHotkey(); }
    void insertLegalText(const QString &text) override { m_controller.insertLegalText(text); }
    DictationHistory &history() override { return m_controller.history(); }

private:
    Controller &m_controller;
};

template <typename Controller>
std::unique_ptr<DictationControllerLink> makeDictationControllerLink(Controller &controller)
{
    return std::make_unique<DictationControllerLinkFor<Controller>>(controller);
}
