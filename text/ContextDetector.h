#pragma once

#include "platform/services/Accessibility.h"
#include "text/DictationContext.h"

#include <QString>

#include <optional>

class Workspace;

// Where the next dictation's text will go: the frontmost application and the kind of its focused
// field. Holds only the services; main thread.
class ContextDetector {
public:
    ContextDetector(const Workspace &workspace, const Accessibility &accessibility);

    DictationContext capture() const;

    // The focused element, system-wide first, then (with a process id) in that application.
    AccessibleElementRef focusedElement(std::optional<qint32> pid) const;
    // The named attribute when it is a text; nothing otherwise, errors included (and not logged).
    std::optional<QString> stringValue(const AccessibleElementRef &element, const QString &attribute) const;
    // The character before the caret where the field tells it; empty otherwise (also at the start).
    QString characterBeforeCaret(const AccessibleElementRef &element) const;

private:
    AccessibleElementRef copyFocusedElement(const AccessibleElementRef &from) const;
    DictationContext::FieldKind classify(const AccessibleElementRef &element) const;

    const Workspace &m_workspace;
    const Accessibility &m_accessibility;
};
