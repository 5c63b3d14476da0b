#pragma once

#include "platform/services/Accessibility.h"

#include <memory>

class AtspiBus;
struct _AtspiAccessible;

// Accessibility over AT-SPI 2 (libatspi). Trust is the accessibility bus's IsEnabled flag on the
// session bus, watched by AtspiBus; the reads go through AtspiTree. Main thread only.
class AccessibilityAtspi : public Accessibility {
public:
    AccessibilityAtspi();
    ~AccessibilityAtspi() override;
    AccessibilityAtspi(const AccessibilityAtspi &) = delete;
    AccessibilityAtspi &operator=(const AccessibilityAtspi &) = delete;

    bool isAvailable() const override;
    bool isProcessTrusted() const override;
    bool requestTrust() override;
    void setDeadline(std::optional<std::chrono::milliseconds> fromNow) const override;

    AccessibilityResult<AccessibleElementRef> focusedElement() const override;
    AccessibilityResult<AccessibleElementRef> focusedElement(qint32 pid) const override;
    AccessibilityResult<AccessibleRole> role(const AccessibleElementRef &element) const override;
    AccessibilityResult<QString> roleName(const AccessibleElementRef &element) const override;
    AccessibilityResult<QString> name(const AccessibleElementRef &element) const override;
    AccessibilityResult<AccessibleStates> states(const AccessibleElementRef &element) const override;
    AccessibilityResult<QString> text(const AccessibleElementRef &element) const override;
    AccessibilityResult<qint64> characterCount(const AccessibleElementRef &element) const override;
    AccessibilityResult<AccessibleRange> selection(const AccessibleElementRef &element) const override;
    AccessibilityResult<QString> textInRange(const AccessibleElementRef &element,
                                             const AccessibleRange &range) const override;
    AccessibilityResult<qint32> process(const AccessibleElementRef &element) const override;

    // The application whose window is active, other than ours: its process and its accessible
    // name (the toolkit's program name). None when no such window is active or nothing can be read.
    struct ActiveProcess {
        qint32 pid = 0;
        QString name;
    };
    std::optional<ActiveProcess> activeProcess() const;

    // AT-SPI has no search role: a name, placeholder or web role that says "search" marks one.
    static bool namesSearch(const QString &text);

private:
    AtspiBus &bus() const;
    bool ensureInitialized() const;
    // Why nothing can be read now; none when it can.
    std::optional<AccessibilityError> refusal() const;
    // The element's object, when it can be read now.
    AccessibilityResult<_AtspiAccessible *> readable(const AccessibleElementRef &element) const;

    mutable bool m_initialized = false;
    mutable bool m_initFailed = false;
    mutable std::unique_ptr<AtspiBus> m_bus;
};
