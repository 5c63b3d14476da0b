#pragma once

#include "platform/services/Accessibility.h"
#include "text/DictationContext.h"

#include <QString>

#include <chrono>
#include <optional>

class Workspace;

// Where the next dictation's text will go: the frontmost application and the kind of its focused
// field. Holds only the services; main thread.
class ContextDetector {
public:
    // The capture runs at the key press and the recording starts after it: all its accessibility
    // calls together end by this, however slow the application in front answers.
    static constexpr std::chrono::milliseconds captureDeadline{300};

    ContextDetector(const Workspace &workspace, const Accessibility &accessibility);

    DictationContext capture() const;

    // The focused element, system-wide first, then (with a process id) in that application.
    AccessibleElementRef focusedElement(std::optional<qint32> pid) const;
    // The element's whole text; nothing on any error (not logged).
    std::optional<QString> text(const AccessibleElementRef &element) const;
    // The character before the caret (or the selection) where the field tells it; empty otherwise
    // (also at the start).
    QString characterBeforeCaret(const AccessibleElementRef &element) const;

    const Accessibility &accessibility() const { return m_accessibility; }

    static DictationContext::FieldKind classify(AccessibleRole role);

private:
    AccessibleElementRef taken(const AccessibilityResult<AccessibleElementRef> &focused) const;

    const Workspace &m_workspace;
    const Accessibility &m_accessibility;
};
