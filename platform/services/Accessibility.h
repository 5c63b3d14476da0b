#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <memory>

// The accessibility interface to other applications' user interfaces, in the attribute form the
// callers were designed for: an element has named attributes ("AXRole", "AXValue", …) whose values
// are texts, numbers or elements, and reading one may fail with an error code.
//
// On Linux (AT-SPI 2) the backend translates: the focused accessible of the active application is
// "AXFocusedUIElement", roles and states become "AXRole"/"AXSubrole", the text interface gives
// "AXValue", "AXNumberOfCharacters", "AXSelectedTextRange" and "AXStringForRange". The backend never queries our own
// process: synchronous calls into ourselves would block on our own event loop.

// An element of some application's accessibility tree. Backends derive from it; callers only pass
// it back. Shared, so an element stays valid while anybody holds it.
class AccessibleElement {
public:
    virtual ~AccessibleElement() = default;
    // A short readable description for transcripts and logs ("text 'Einzeilig'").
    virtual QString describe() const = 0;
};
using AccessibleElementRef = std::shared_ptr<const AccessibleElement>;
Q_DECLARE_METATYPE(AccessibleElementRef)

// A character range, the parameter of "AXStringForRange".
struct AccessibleRange {
    qint64 location = 0;
    qint64 length = 0;
    bool operator==(const AccessibleRange &) const = default;
};
Q_DECLARE_METATYPE(AccessibleRange)

namespace AccessibilityAttribute {
inline const QString focusedUIElement = QStringLiteral("AXFocusedUIElement");
inline const QString role = QStringLiteral("AXRole");
inline const QString subrole = QStringLiteral("AXSubrole");
inline const QString title = QStringLiteral("AXTitle");
inline const QString value = QStringLiteral("AXValue");
inline const QString numberOfCharacters = QStringLiteral("AXNumberOfCharacters");
// An AccessibleRange: the selection, or the caret as a range of length 0.
inline const QString selectedTextRange = QStringLiteral("AXSelectedTextRange");
// Parameterised by an AccessibleRange.
inline const QString stringForRange = QStringLiteral("AXStringForRange");
// The platform's own name of the element's role ("push button", "menu item"), for the log.
inline const QString roleName = QStringLiteral("AXRoleDescription");
} // namespace AccessibilityAttribute

namespace AccessibilityRole {
inline const QString application = QStringLiteral("AXApplication");
inline const QString window = QStringLiteral("AXWindow");
inline const QString textField = QStringLiteral("AXTextField");
inline const QString textArea = QStringLiteral("AXTextArea");
inline const QString comboBox = QStringLiteral("AXComboBox");
inline const QString webArea = QStringLiteral("AXWebArea");
inline const QString button = QStringLiteral("AXButton");
inline const QString menu = QStringLiteral("AXMenu");
inline const QString menuItem = QStringLiteral("AXMenuItem");
inline const QString unknown = QStringLiteral("AXUnknown");
// Subroles
inline const QString secureTextField = QStringLiteral("AXSecureTextField");
inline const QString searchField = QStringLiteral("AXSearchField");
} // namespace AccessibilityRole

// Error codes of attribute reads; 0 is success. Logged by describeAccessibilityError().
namespace AccessibilityError {
inline constexpr int success = 0;
inline constexpr int failure = -25200;
inline constexpr int invalidElement = -25202;
inline constexpr int cannotComplete = -25204;
inline constexpr int attributeUnsupported = -25205;
inline constexpr int apiDisabled = -25211;
inline constexpr int noValue = -25212;
} // namespace AccessibilityError

// What an error code means on AT-SPI, for the log: "kein Wert".
QString describeAccessibilityError(int code);

// Result of one attribute read: an error code, and on success the value (QString, qint64 or
// AccessibleElementRef).
struct AccessibilityValue {
    int error = AccessibilityError::success;
    QVariant value;

    bool ok() const { return error == AccessibilityError::success; }
    static AccessibilityValue failed(int code) { return {code, {}}; }
    static AccessibilityValue of(QVariant v) { return {AccessibilityError::success, std::move(v)}; }
};

class Accessibility {
public:
    virtual ~Accessibility() = default;

    // The accessibility layer can be reached at all (on Linux: the AT-SPI bus exists).
    virtual bool isAvailable() const = 0;
    // We may read other applications' elements (on Linux: the AT-SPI bus is enabled).
    virtual bool isProcessTrusted() const = 0;
    // Asks for trust the platform's way (on Linux: enables the AT-SPI bus, as a screen reader
    // would); returns the trust afterwards.
    virtual bool requestTrust() = 0;

    // The system-wide element: its "AXFocusedUIElement" is the focused element of the frontmost
    // application.
    virtual AccessibleElementRef systemWide() const = 0;
    // The application element of a process; null for an unknown process or our own.
    virtual AccessibleElementRef application(qint32 pid) const = 0;

    virtual AccessibilityValue attributeValue(const AccessibleElementRef &element, const QString &attribute) const = 0;
    virtual AccessibilityValue parameterizedAttributeValue(const AccessibleElementRef &element, const QString &attribute,
                                                           const QVariant &parameter) const = 0;
};
