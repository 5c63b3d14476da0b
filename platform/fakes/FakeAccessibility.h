#pragma once

#include "platform/services/Accessibility.h"

#include <QStringList>

#include <chrono>
#include <map>
#include <memory>
#include <optional>

class FakeClock;

// One element of the fake tree: what each call answers about it.
class FakeAccessibleElement : public AccessibleElement {
public:
    explicit FakeAccessibleElement(QString label) : m_label(std::move(label)) {}

    QString describe() const override { return m_label; }

    AccessibilityResult<AccessibleRole> role = AccessibilityError::noValue;
    AccessibilityResult<QString> roleName = AccessibilityError::noValue;
    AccessibilityResult<QString> name = AccessibilityError::noValue;
    AccessibilityResult<AccessibleStates> states = AccessibleStates{};
    AccessibilityResult<AccessibleRange> selection = AccessibilityError::unsupported;
    AccessibilityResult<qint32> process = AccessibilityError::noValue;
    // The text interface: the whole text, its length and its ranges follow it unless set apart.
    AccessibilityResult<QString> text = AccessibilityError::unsupported;
    std::optional<AccessibilityResult<qint64>> characterCount;
    std::optional<AccessibilityError> wholeTextError;
    std::optional<AccessibilityError> rangeError;
    // For an application element: its focused element.
    AccessibilityResult<AccessibleElementRef> focus = AccessibilityError::noValue;

    // A field that is plainly text: its role, its text and, when given, its caret.
    void setField(AccessibleRole kind, const QString &content = {});

private:
    QString m_label;
};

// The in-memory accessibility layer tests drive. Every call is recorded in transcript():
// "trusted?", "focusedElement", "focusedElement(42)", "field.role", "field.textInRange(0,5)",
// "deadline(300ms)", "deadline(none)".
class FakeAccessibility : public Accessibility {
public:
    FakeAccessibility();

    bool available = true;
    bool trusted = true;
    // What the "prompt" does: grant trust or leave it refused.
    bool requestGrants = false;
    // The focused element of the application in front.
    AccessibilityResult<AccessibleElementRef> focus = AccessibilityError::noValue;

    // A slow layer: every call advances the clock by its cost, and once a deadline set by a caller
    // has passed, calls fail at once with notResponding, as the real backend's do.
    FakeClock *clock = nullptr;
    std::chrono::milliseconds callCost{0};

    std::shared_ptr<FakeAccessibleElement> addApplication(qint32 pid, const QString &label);
    std::shared_ptr<FakeAccessibleElement> makeElement(const QString &label) const;
    // Makes the element the focused one of the application in front.
    void setFocus(const std::shared_ptr<FakeAccessibleElement> &element) { focus = AccessibleElementRef(element); }

    bool isAvailable() const override { return available; }
    bool isProcessTrusted() const override;
    bool requestTrust() override;
    void setDeadline(std::optional<std::chrono::milliseconds> fromNow) const override;

    AccessibilityResult<AccessibleElementRef> focusedElement() const override;
    AccessibilityResult<AccessibleElementRef> focusedElement(qint32 pid) const override;
    AccessibilityResult<AccessibleRole> role(const AccessibleElementRef &element) const override;
    AccessibilityResult<QString> roleName(const AccessibleElementRef &element) const override;
    AccessibilityResult<QString> name(const AccessibleElementRef &element) const override;
    AccessibilityResult<AccessibleStates> states(const AccessibleElementRef &element) const override;
    AccessibilityResult<QString> text(const AccessibleElementRef &element) const override;
    AccessibilityResult<qint64> characterCount(const AccessibleElementRef &element) const override;
    AccessibilityResult<AccessibleRange> selection(const AccessibleElementRef &element) const override;
    AccessibilityResult<QString> textInRange(const AccessibleElementRef &element,
                                             const AccessibleRange &range) const override;
    AccessibilityResult<qint32> process(const AccessibleElementRef &element) const override;

    const QStringList &transcript() const { return m_transcript; }
    void clearTranscript() { m_transcript.clear(); }

private:
    // Records the call and spends its cost; the element, or why it cannot be read.
    AccessibilityResult<const FakeAccessibleElement *> call(const AccessibleElementRef &element,
                                                            const QString &what) const;
    std::optional<AccessibilityError> spend() const;

    std::map<qint32, std::shared_ptr<FakeAccessibleElement>> m_applications;
    mutable QStringList m_transcript;
    mutable std::optional<qint64> m_deadlineMs;
};
