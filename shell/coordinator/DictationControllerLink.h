#pragma once

#include "app/DictationPhase.h"
#include "platform/core/Published.h"
#include "text/DictationContext.h"
#include "text/WritingStyle.h"

#include <QString>

#include <functional>
#include <memory>

class DictationHistory;

// The style line of the overlay: the part of the controller's effective style the shell shows.
struct StyleSummary {
    WritingStyle style = WritingStyle::neutral;
    QString reason;
    bool operator==(const StyleSummary &) const = default;
};

// The dictation controller as the shell sees it: its published state and the operations the menu,
// the overlay and the windows call. The shell never names the controller class itself, so the
// views can be built and tested against any object of the same surface.
class DictationControllerLink {
public:
    virtual ~DictationControllerLink() = default;

    virtual Published<DictationPhase> &phase() = 0;
    virtual Published<QString> &livePartialText() = 0;
    virtual Published<QString> &lastInsertedText() = 0;
    virtual Published<QString> &lastEngineName() = 0;
    virtual Published<QString> &elapsedDescription() = 0;
    // Read on every tick of the overlay's clock, so the time shown never lags the recording.
    virtual double recordingDuration() = 0;
    virtual Published<DictationContext> &context() = 0;
    virtual Published<bool> &hotkeyBlocked() = 0;
    virtual Published<float> &inputLevel() = 0;
    virtual Published<bool> &isLongDictation() = 0;
    virtual Published<QString> &polishFallbackLine() = 0;
    // Delivers the current style at once, then every later one (as a Published does).
    virtual Subscription subscribeToEffectiveStyle(std::function<void(const StyleSummary &)> callback) = 0;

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

    Published<DictationPhase> &phase() override { return m_controller.phase; }
    Published<QString> &livePartialText() override { return m_controller.livePartialText; }
    Published<QString> &lastInsertedText() override { return m_controller.lastInsertedText; }
    Published<QString> &lastEngineName() override { return m_controller.lastEngineName; }
    Published<QString> &elapsedDescription() override { return m_controller.elapsedDescription; }
    double recordingDuration() override { return m_controller.recordingDuration(); }
    Published<DictationContext> &context() override { return m_controller.context; }
    Published<bool> &hotkeyBlocked() override { return m_controller.hotkeyBlocked; }
    Published<float> &inputLevel() override { return m_controller.inputLevel; }
    Published<bool> &isLongDictation() override { return m_controller.isLongDictation; }
    Published<QString> &polishFallbackLine() override { return m_controller.polishFallbackLine; }
    Subscription subscribeToEffectiveStyle(std::function<void(const StyleSummary &)> callback) override
    {
        return m_controller.effectiveStyle.subscribe([callback = std::move(callback)](const auto &style) {
            callback(StyleSummary{style.style, style.reason});
        });
    }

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
