#pragma once

#include "platform/services/Accessibility.h"

#include <QStringList>

#include <map>
#include <memory>
#include <optional>

// One element of the fake tree: a named bag of attribute results.
class FakeAccessibleElement : public AccessibleElement {
public:
    explicit FakeAccessibleElement(QString name) : m_name(std::move(name)) {}

    QString describe() const override { return m_name; }

    void set(const QString &attribute, AccessibilityValue result) { m_attributes[attribute] = std::move(result); }
    void setString(const QString &attribute, const QString &text) { set(attribute, AccessibilityValue::of(text)); }
    void setFailure(const QString &attribute, int error) { set(attribute, AccessibilityValue::failed(error)); }
    void setFocused(const AccessibleElementRef &element)
    {
        set(AccessibilityAttribute::focusedUIElement, AccessibilityValue::of(QVariant::fromValue(element)));
    }
    // Role and (when not empty) subrole.
    void setRole(const QString &role, const QString &subrole = {});
    // AXValue, AXNumberOfCharacters and AXStringForRange of a text field.
    void setText(const QString &text);

    AccessibilityValue get(const QString &attribute) const;
    AccessibilityValue stringForRange(const AccessibleRange &range) const;

private:
    QString m_name;
    std::map<QString, AccessibilityValue> m_attributes;
    std::optional<QString> m_text;
};

// The in-memory accessibility layer tests drive. Every call is recorded in transcript():
// "trusted?", "requestTrust", "application(42)", "systemWide.AXFocusedUIElement",
// "field.AXStringForRange(0,5)".
class FakeAccessibility : public Accessibility {
public:
    FakeAccessibility();

    bool available = true;
    bool trusted = true;
    // What the "prompt" does: grant trust or leave it refused.
    bool requestGrants = false;

    std::shared_ptr<FakeAccessibleElement> systemWideElement() const { return m_systemWide; }
    std::shared_ptr<FakeAccessibleElement> addApplication(qint32 pid, const QString &name);
    std::shared_ptr<FakeAccessibleElement> makeElement(const QString &name) const;

    bool isAvailable() const override { return available; }
    bool isProcessTrusted() const override;
    bool requestTrust() override;

    AccessibleElementRef systemWide() const override { return m_systemWide; }
    AccessibleElementRef application(qint32 pid) const override;

    AccessibilityValue attributeValue(const AccessibleElementRef &element, const QString &attribute) const override;
    AccessibilityValue parameterizedAttributeValue(const AccessibleElementRef &element, const QString &attribute,
                                                   const QVariant &parameter) const override;

    const QStringList &transcript() const { return m_transcript; }
    void clearTranscript() { m_transcript.clear(); }

private:
    std::shared_ptr<FakeAccessibleElement> m_systemWide;
    std::map<qint32, std::shared_ptr<FakeAccessibleElement>> m_applications;
    mutable QStringList m_transcript;
};
