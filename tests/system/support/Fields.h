#pragma once

#include "platform/fakes/FakeAccessibility.h"

// Focused text fields on the accessibility double, as the tests of this folder use them.
namespace Fields {

// A text field with a value, focused in the application in front.
inline std::shared_ptr<FakeAccessibleElement> focus(FakeAccessibility &accessibility, const QString &value)
{
    auto field = accessibility.makeElement(QStringLiteral("field"));
    field->setField(AccessibleRole::textField, value);
    field->roleName = QStringLiteral("entry");
    accessibility.setFocus(field);
    return field;
}

inline void unfocus(FakeAccessibility &accessibility)
{
    accessibility.focus = AccessibilityError::noValue;
}

inline QString value(const FakeAccessibleElement &field)
{
    return field.text.valueOr(QString());
}

inline void setValue(FakeAccessibleElement &field, const QString &value)
{
    field.text = value;
}

inline void removeValue(FakeAccessibleElement &field)
{
    field.text = AccessibilityError::unsupported;
}

} // namespace Fields
