#pragma once

#include "platform/fakes/FakeAccessibility.h"

// Focused text fields on the accessibility double, as the tests of this folder use them.
namespace Fields {

// A text field with a value, focused system-wide.
inline std::shared_ptr<FakeAccessibleElement> focus(FakeAccessibility &accessibility, const QString &value)
{
    auto field = accessibility.makeElement(QStringLiteral("field"));
    field->setRole(AccessibilityRole::textField);
    field->setString(AccessibilityAttribute::roleName, QStringLiteral("entry"));
    field->setString(AccessibilityAttribute::value, value);
    accessibility.systemWideElement()->setFocused(field);
    return field;
}

inline void unfocus(FakeAccessibility &accessibility)
{
    accessibility.systemWideElement()->setFailure(AccessibilityAttribute::focusedUIElement, AccessibilityError::noValue);
}

inline QString value(const FakeAccessibleElement &field)
{
    return field.get(AccessibilityAttribute::value).value.toString();
}

inline void setValue(FakeAccessibleElement &field, const QString &value)
{
    field.setString(AccessibilityAttribute::value, value);
}

inline void removeValue(FakeAccessibleElement &field)
{
    field.setFailure(AccessibilityAttribute::value, AccessibilityError::attributeUnsupported);
}

} // namespace Fields
