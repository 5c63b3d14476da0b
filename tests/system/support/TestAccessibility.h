#pragma once

#include "platform/Accessibility.h"
#include "platform/Workspace.h"

#include <QStringList>

#include <map>
#include <optional>

// An accessibility tree of hand-made fields for the tests of this folder: one focused field (or
// none), read through the same attribute calls the backends answer.
class TestElement final : public AccessibleElement {
public:
    explicit TestElement(QString name) : m_name(std::move(name)) {}
    QString describe() const override { return m_name; }

    std::map<QString, QVariant> attributes;
    // Text served for "AXStringForRange", when set.
    std::optional<QString> rangeText;

private:
    QString m_name;
};

class TestAccessibility final : public Accessibility {
public:
    bool isAvailable() const override { return true; }
    bool isProcessTrusted() const override { return trusted; }
    bool requestTrust() override { return trusted; }
    AccessibleElementRef systemWide() const override { return m_systemWide; }
    AccessibleElementRef application(qint32 pid) const override { return pid == applicationPid ? m_application : nullptr; }

    AccessibilityValue attributeValue(const AccessibleElementRef &element, const QString &attribute) const override
    {
        if (element == m_systemWide || element == m_application) {
            const auto &focus = element == m_systemWide ? systemWideFocus : applicationFocus;
            if (attribute != AccessibilityAttribute::focusedUIElement || !focus)
                return AccessibilityValue::failed(AccessibilityError::noValue);
            return AccessibilityValue::of(QVariant::fromValue(AccessibleElementRef(focus)));
        }
        const auto *field = dynamic_cast<const TestElement *>(element.get());
        if (!field)
            return AccessibilityValue::failed(AccessibilityError::invalidElement);
        const auto it = field->attributes.find(attribute);
        if (it == field->attributes.end())
            return AccessibilityValue::failed(AccessibilityError::attributeUnsupported);
        return AccessibilityValue::of(it->second);
    }

    AccessibilityValue parameterizedAttributeValue(const AccessibleElementRef &element, const QString &attribute,
                                                   const QVariant &parameter) const override
    {
        const auto *field = dynamic_cast<const TestElement *>(element.get());
        if (!field || attribute != AccessibilityAttribute::stringForRange || !field->rangeText)
            return AccessibilityValue::failed(AccessibilityError::attributeUnsupported);
        const auto range = parameter.value<AccessibleRange>();
        return AccessibilityValue::of(field->rangeText->mid(range.location, range.length));
    }

    // A text field with a value, focused system-wide.
    std::shared_ptr<TestElement> focusField(const QString &value, const QString &role = AccessibilityRole::textField)
    {
        auto field = std::make_shared<TestElement>(QStringLiteral("field"));
        field->attributes[AccessibilityAttribute::role] = role;
        field->attributes[AccessibilityAttribute::value] = value;
        systemWideFocus = field;
        return field;
    }

    bool trusted = true;
    qint32 applicationPid = 4711;
    std::shared_ptr<TestElement> systemWideFocus;
    std::shared_ptr<TestElement> applicationFocus;

private:
    AccessibleElementRef m_systemWide = std::make_shared<TestElement>(QStringLiteral("system-wide"));
    AccessibleElementRef m_application = std::make_shared<TestElement>(QStringLiteral("application"));
};

class TestWorkspace final : public Workspace {
public:
    bool isAvailable() const override { return true; }
    std::optional<RunningApplication> frontmostApplication() const override { return frontmost; }
    std::optional<RunningApplication> runningApplication(qint32 pid) const override
    {
        return frontmost && frontmost->processIdentifier == pid ? frontmost : std::nullopt;
    }
    bool openUrl(const QUrl &) override { return false; }
    bool openFile(const QString &) override { return false; }
    bool revealFile(const QString &) override { return false; }

    std::optional<RunningApplication> frontmost = RunningApplication{4711, QStringLiteral("Editor"), QStringLiteral("org.example.Editor")};
};
