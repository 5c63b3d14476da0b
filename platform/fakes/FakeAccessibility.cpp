#include "platform/fakes/FakeAccessibility.h"

void FakeAccessibleElement::setRole(const QString &role, const QString &subrole)
{
    setString(AccessibilityAttribute::role, role);
    if (subrole.isEmpty())
        m_attributes.erase(AccessibilityAttribute::subrole);
    else
        setString(AccessibilityAttribute::subrole, subrole);
}

void FakeAccessibleElement::setText(const QString &text)
{
    m_text = text;
    setString(AccessibilityAttribute::value, text);
    set(AccessibilityAttribute::numberOfCharacters, AccessibilityValue::of(qint64(text.size())));
}

AccessibilityValue FakeAccessibleElement::get(const QString &attribute) const
{
    const auto it = m_attributes.find(attribute);
    if (it == m_attributes.end())
        return AccessibilityValue::failed(AccessibilityError::noValue);
    return it->second;
}

AccessibilityValue FakeAccessibleElement::stringForRange(const AccessibleRange &range) const
{
    if (!m_text)
        return AccessibilityValue::failed(AccessibilityError::attributeUnsupported);
    if (range.location < 0 || range.length < 0 || range.location + range.length > m_text->size())
        return AccessibilityValue::failed(AccessibilityError::failure);
    return AccessibilityValue::of(m_text->mid(range.location, range.length));
}

FakeAccessibility::FakeAccessibility() : m_systemWide(std::make_shared<FakeAccessibleElement>(QStringLiteral("systemWide")))
{
}

std::shared_ptr<FakeAccessibleElement> FakeAccessibility::addApplication(qint32 pid, const QString &name)
{
    auto app = std::make_shared<FakeAccessibleElement>(name);
    app->setRole(AccessibilityRole::application);
    m_applications[pid] = app;
    return app;
}

std::shared_ptr<FakeAccessibleElement> FakeAccessibility::makeElement(const QString &name) const
{
    return std::make_shared<FakeAccessibleElement>(name);
}

bool FakeAccessibility::isProcessTrusted() const
{
    m_transcript << QStringLiteral("trusted?");
    return trusted;
}

bool FakeAccessibility::requestTrust()
{
    m_transcript << QStringLiteral("requestTrust");
    if (!trusted && requestGrants)
        trusted = true;
    return trusted;
}

AccessibleElementRef FakeAccessibility::application(qint32 pid) const
{
    m_transcript << QStringLiteral("application(%1)").arg(pid);
    const auto it = m_applications.find(pid);
    return it == m_applications.end() ? nullptr : it->second;
}

AccessibilityValue FakeAccessibility::attributeValue(const AccessibleElementRef &element, const QString &attribute) const
{
    const auto *fake = dynamic_cast<const FakeAccessibleElement *>(element.get());
    m_transcript << (fake ? fake->describe() : QStringLiteral("null")) + QLatin1Char('.') + attribute;
    if (!fake)
        return AccessibilityValue::failed(AccessibilityError::invalidElement);
    if (!trusted)
        return AccessibilityValue::failed(AccessibilityError::apiDisabled);
    return fake->get(attribute);
}

AccessibilityValue FakeAccessibility::parameterizedAttributeValue(const AccessibleElementRef &element,
                                                                  const QString &attribute,
                                                                  const QVariant &parameter) const
{
    const auto *fake = dynamic_cast<const FakeAccessibleElement *>(element.get());
    const bool isRange = parameter.metaType() == QMetaType::fromType<AccessibleRange>();
    const AccessibleRange range = isRange ? parameter.value<AccessibleRange>() : AccessibleRange{};
    m_transcript << QStringLiteral("%1.%2(%3,%4)")
                        .arg(fake ? fake->describe() : QStringLiteral("null"), attribute)
                        .arg(range.location)
                        .arg(range.length);
    if (!fake)
        return AccessibilityValue::failed(AccessibilityError::invalidElement);
    if (!trusted)
        return AccessibilityValue::failed(AccessibilityError::apiDisabled);
    if (attribute != AccessibilityAttribute::stringForRange)
        return AccessibilityValue::failed(AccessibilityError::attributeUnsupported);
    if (!isRange)
        return AccessibilityValue::failed(AccessibilityError::failure);
    return fake->stringForRange(range);
}
