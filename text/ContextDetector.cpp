#include "text/ContextDetector.h"

#include "base/DiagnosticsLog.h"
#include "base/LogCategory.h"
#include "platform/services/Workspace.h"

namespace {
const QString category = LogCategory::context;
}

ContextDetector::ContextDetector(const Workspace &workspace, const Accessibility &accessibility)
    : m_workspace(workspace), m_accessibility(accessibility)
{
}

DictationContext ContextDetector::capture() const
{
    DictationContext context;
    const std::optional<RunningApplication> app = m_workspace.frontmostApplication();
    if (app) {
        if (app->localizedName)
            context.appName = *app->localizedName;
        context.bundleIdentifier = app->bundleIdentifier;
    }

    if (!m_accessibility.isProcessTrusted()) {
        DiagnosticsLog::trace(category, QStringLiteral("keine Bedienungshilfen – nur App-Name"));
        return context;
    }

    const AccessibilityDeadline deadline(m_accessibility, captureDeadline);
    if (const AccessibleElementRef element = focusedElement(app ? std::optional(app->processIdentifier) : std::nullopt))
        context.field = classify(m_accessibility.role(element).valueOr(AccessibleRole::unknown));

    DiagnosticsLog::trace(category, context.summary());
    return context;
}

AccessibleElementRef ContextDetector::focusedElement(std::optional<qint32> pid) const
{
    if (AccessibleElementRef element = taken(m_accessibility.focusedElement()))
        return element;
    return pid ? taken(m_accessibility.focusedElement(*pid)) : nullptr;
}

AccessibleElementRef ContextDetector::taken(const AccessibilityResult<AccessibleElementRef> &focused) const
{
    if (!focused) {
        DiagnosticsLog::trace(category, QStringLiteral("AT-SPI-Fokus: Fehler %1 (%2)")
                                            .arg(logNumber(focused.error()))
                                            .arg(describe(focused.error())));
        return nullptr;
    }
    return *focused;
}

std::optional<QString> ContextDetector::text(const AccessibleElementRef &element) const
{
    if (!element)
        return std::nullopt;
    return m_accessibility.text(element).asOptional();
}

DictationContext::FieldKind ContextDetector::classify(AccessibleRole role)
{
    using K = DictationContext::FieldKind;
    using R = AccessibleRole;
    switch (role) {
    case R::passwordField:
        return K::secure;
    case R::searchField:
        return K::search;
    case R::textArea:
        return K::multiLine;
    case R::textField:
    case R::comboBox:
        return K::singleLine;
    default:
        return K::unknown;
    }
}

QString ContextDetector::characterBeforeCaret(const AccessibleElementRef &element) const
{
    const AccessibilityResult<AccessibleRange> caret = m_accessibility.selection(element);
    if (!caret || caret->location <= 0)
        return {};
    return m_accessibility.textInRange(element, AccessibleRange{caret->location - 1, 1}).valueOr(QString());
}
