#include "text/ContextDetector.h"

#include "base/DiagnosticsLog.h"
#include "platform/services/Workspace.h"

namespace {
const QString category = QStringLiteral("context");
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

    AccessibleElementRef element = copyFocusedElement(m_accessibility.systemWide());
    if (!element && app) {
        if (AccessibleElementRef appElement = m_accessibility.application(app->processIdentifier))
            element = copyFocusedElement(appElement);
    }
    if (element)
        context.field = classify(element);

    DiagnosticsLog::trace(category, context.summary());
    return context;
}

AccessibleElementRef ContextDetector::focusedElement(std::optional<qint32> pid) const
{
    if (AccessibleElementRef element = copyFocusedElement(m_accessibility.systemWide()))
        return element;
    if (!pid)
        return nullptr;
    AccessibleElementRef appElement = m_accessibility.application(*pid);
    return appElement ? copyFocusedElement(appElement) : nullptr;
}

std::optional<QString> ContextDetector::stringValue(const AccessibleElementRef &element, const QString &attribute) const
{
    if (!element)
        return std::nullopt;
    const AccessibilityValue result = m_accessibility.attributeValue(element, attribute);
    if (!result.ok() || result.value.metaType() != QMetaType::fromType<QString>())
        return std::nullopt;
    return result.value.toString();
}

AccessibleElementRef ContextDetector::copyFocusedElement(const AccessibleElementRef &from) const
{
    if (!from)
        return nullptr;
    const AccessibilityValue result = m_accessibility.attributeValue(from, AccessibilityAttribute::focusedUIElement);
    if (!result.ok()) {
        DiagnosticsLog::trace(category, QStringLiteral("AT-SPI-Fokus: Fehler %1 (%2)").arg(result.error).arg(describeAccessibilityError(result.error)));
        return nullptr;
    }
    if (result.value.metaType() != QMetaType::fromType<AccessibleElementRef>())
        return nullptr;
    return result.value.value<AccessibleElementRef>();
}

DictationContext::FieldKind ContextDetector::classify(const AccessibleElementRef &element) const
{
    using K = DictationContext::FieldKind;
    namespace R = AccessibilityRole;
    const QString role = stringValue(element, AccessibilityAttribute::role).value_or(QString());
    const QString subrole = stringValue(element, AccessibilityAttribute::subrole).value_or(QString());
    if (subrole == R::secureTextField)
        return K::secure;
    if (subrole == R::searchField)
        return K::search;
    if (role == R::textArea)
        return K::multiLine;
    if (role == R::textField || role == R::comboBox)
        return K::singleLine;
    return K::unknown;
}

QString ContextDetector::characterBeforeCaret(const AccessibleElementRef &element) const
{
    const AccessibilityValue caret = m_accessibility.attributeValue(element, AccessibilityAttribute::selectedTextRange);
    if (!caret.ok() || caret.value.metaType() != QMetaType::fromType<AccessibleRange>())
        return {};
    const qint64 offset = caret.value.value<AccessibleRange>().location;
    if (offset <= 0)
        return {};
    const AccessibilityValue character = m_accessibility.parameterizedAttributeValue(
        element, AccessibilityAttribute::stringForRange, QVariant::fromValue(AccessibleRange{offset - 1, 1}));
    return character.ok() ? character.value.toString() : QString();
}
