#pragma once

#include "platform/linux/atspi/GObjectPtr.h"
#include "platform/services/Accessibility.h"

#include <atspi/atspi.h>

#include <chrono>
#include <optional>

// The synchronous side of AT-SPI: reading other applications' trees and finding the focus in
// them. Every call here is a D-Bus round trip to the application, bounded (see Calls). Only for
// the AT-SPI backend's sources. Main thread only.
namespace AtspiTree {

// The bound of the synchronous calls. Each waits at most its own limit (a hung application must not
// freeze us for the library's default of 25 s), and while a deadline is set at most what is left of
// it; once that has passed, no call is made.
class Calls {
public:
    static constexpr std::chrono::milliseconds callLimit{1000};

    static void setDeadline(std::optional<std::chrono::steady_clock::time_point> deadline);
    // Before each call: false when the deadline has passed; otherwise the library's timeout is set
    // to what this call may take.
    static bool mayCall();
};

// An accessible of another application, as the callers hold it.
class Element final : public AccessibleElement {
public:
    explicit Element(GObjectPtr<AtspiAccessible> object) : m_object(std::move(object)) {}
    AtspiAccessible *object() const { return m_object.get(); }
    QString describe() const override;

private:
    GObjectPtr<AtspiAccessible> m_object;
};

AccessibleElementRef wrap(GObjectPtr<AtspiAccessible> object);
AtspiAccessible *unwrap(const AccessibleElementRef &element);

// The application of that process; none for an unknown one.
GObjectPtr<AtspiAccessible> applicationOf(qint32 pid);
// The application that holds the active window (never ours), and that window.
struct ActiveApplication {
    GObjectPtr<AtspiAccessible> application;
    GObjectPtr<AtspiAccessible> window;
};
ActiveApplication activeApplication(qint32 ownPid);
// The focused object below a window or an application (its active window first).
GObjectPtr<AtspiAccessible> focusedIn(AtspiAccessible *root);
GObjectPtr<AtspiAccessible> focusedInApplication(AtspiAccessible *application);

AccessibilityResult<AccessibleRole> roleOf(AtspiAccessible *object);
AccessibilityResult<QString> roleNameOf(AtspiAccessible *object);
AccessibilityResult<QString> nameOf(AtspiAccessible *object);
AccessibilityResult<AccessibleStates> statesOf(AtspiAccessible *object);
AccessibilityResult<qint32> processOf(AtspiAccessible *object);

// The text interface of an object whose text we may read (never a password field's).
AccessibilityResult<AtspiText *> readableText(AtspiAccessible *object, GObjectPtr<AtspiText> &holder);
AccessibilityResult<qint64> characterCountOf(AtspiText *text);
AccessibilityResult<QString> textOf(AtspiText *text, qint64 from, qint64 to);
AccessibilityResult<AccessibleRange> selectionOf(AtspiText *text);

// AT-SPI has no search role: a name, placeholder or web role that says "search" marks one.
bool namesSearch(const QString &text);

} // namespace AtspiTree
