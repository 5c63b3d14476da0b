#pragma once

#include "platform/services/Accessibility.h"

#include <memory>

// Accessibility over AT-SPI 2 (libatspi). Trust is the accessibility bus's IsEnabled flag on the
// session bus. The bus and its flag are watched, not asked on every read: the first question asks
// once, after that answers come from what the bus announced and from a refresh sent without
// waiting. Main thread only.
class AccessibilityAtspi : public Accessibility {
public:
    AccessibilityAtspi();
    ~AccessibilityAtspi() override;
    AccessibilityAtspi(const AccessibilityAtspi &) = delete;
    AccessibilityAtspi &operator=(const AccessibilityAtspi &) = delete;

    bool isAvailable() const override;
    bool isProcessTrusted() const override;
    bool requestTrust() override;

    AccessibleElementRef systemWide() const override;
    AccessibleElementRef application(qint32 pid) const override;

    AccessibilityValue attributeValue(const AccessibleElementRef &element, const QString &attribute) const override;
    AccessibilityValue parameterizedAttributeValue(const AccessibleElementRef &element, const QString &attribute,
                                                   const QVariant &parameter) const override;

    // AT-SPI has no search role: a name, placeholder or web role that says "search" marks one.
    static bool namesSearch(const QString &text);

private:
    struct BusState;
    BusState &bus() const;
    bool ensureInitialized() const;

    mutable bool m_initialized = false;
    mutable bool m_initFailed = false;
    mutable std::unique_ptr<BusState> m_bus;
};
