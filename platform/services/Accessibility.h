#pragma once

#include <QMetaType>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

// The accessibility interface to other applications' user interfaces: the focused element and,
// for an element, its role, its states, its text, its caret and its process. Each call answers a
// value or the reason it has none.
//
// On Linux (AT-SPI 2) the focused element is the focused accessible of the active application.
// The backend never queries our own process: synchronous calls into ourselves would block on our
// own event loop.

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

// Why a call gave no value.
enum class AccessibilityError {
    failed,        // the call went wrong in some other way (a bad range)
    elementGone,   // the element (or the process) is not there any more
    notResponding, // the application did not answer in time, or the deadline had passed
    unsupported,   // the element has no such property (no text interface)
    disabled,      // the accessibility layer is switched off for us
    noValue,       // the property exists but holds nothing (no focused element)
};

// What the error means on AT-SPI, for the log: "kein Wert".
QString describe(AccessibilityError error);
// The number the log has always shown beside that meaning ("Fehler -25204"); for log texts only.
int logNumber(AccessibilityError error);

// A value, or the reason there is none.
template <typename T>
class [[nodiscard]] AccessibilityResult {
public:
    AccessibilityResult(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    AccessibilityResult(AccessibilityError error) : m_state(std::in_place_index<1>, error) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }
    // Only when ok().
    const T &value() const { return std::get<0>(m_state); }
    const T &operator*() const { return value(); }
    const T *operator->() const { return &value(); }
    // Only when not ok().
    AccessibilityError error() const { return std::get<1>(m_state); }

    T valueOr(T fallback) const { return ok() ? value() : std::move(fallback); }
    std::optional<T> asOptional() const { return ok() ? std::optional<T>(value()) : std::nullopt; }
    bool operator==(const AccessibilityResult &) const = default;

private:
    std::variant<T, AccessibilityError> m_state;
};

// What kind of thing an element is, as far as the callers care. Password and search fields are
// kinds of their own: a dictation treats them differently from a plain field.
enum class AccessibleRole {
    unknown,
    application,
    window,        // a frame or a plain window
    dialog,        // a dialog or an alert
    textField,     // one line of text
    passwordField,
    searchField,
    textArea,      // several lines, or an editable document
    comboBox,
    webArea,       // a web page's document
    button,        // push, toggle, radio and check buttons alike
    link,
    label,
    list,          // lists, list boxes and trees
    listItem,      // their items
    tab,           // a page tab or the row of them
    menu,          // a menu, a menu bar, a pop-up menu
    menuItem,
};

// The states of an element that tell whether it takes text and where the user is.
struct AccessibleStates {
    bool editable = false;
    bool multiLine = false;
    bool singleLine = false;
    bool focused = false;
    bool operator==(const AccessibleStates &) const = default;
};

// A character range; the caret is a range of length 0.
struct AccessibleRange {
    qint64 location = 0;
    qint64 length = 0;
    bool operator==(const AccessibleRange &) const = default;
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

    // From now on every call ends by the deadline: one under way waits at most what is left, a
    // later one fails at once with notResponding. Without one (nullopt) each call has its own
    // limit. A group of calls that must not hold up the user (the context at a key press) sets it.
    virtual void setDeadline(std::optional<std::chrono::milliseconds> fromNow) const = 0;

    // The focused element of the application in front.
    virtual AccessibilityResult<AccessibleElementRef> focusedElement() const = 0;
    // The focused element of the application of that process (its active window first);
    // elementGone for an unknown process or our own.
    virtual AccessibilityResult<AccessibleElementRef> focusedElement(qint32 pid) const = 0;

    virtual AccessibilityResult<AccessibleRole> role(const AccessibleElementRef &element) const = 0;
    // The platform's own name of the role ("push button", "menu item"), for the log.
    virtual AccessibilityResult<QString> roleName(const AccessibleElementRef &element) const = 0;
    // The element's accessible name ("Einzeilig").
    virtual AccessibilityResult<QString> name(const AccessibleElementRef &element) const = 0;
    virtual AccessibilityResult<AccessibleStates> states(const AccessibleElementRef &element) const = 0;
    // The element's whole text, and its length in characters. A password field gives noValue.
    virtual AccessibilityResult<QString> text(const AccessibleElementRef &element) const = 0;
    virtual AccessibilityResult<qint64> characterCount(const AccessibleElementRef &element) const = 0;
    // The selection, or the caret as a range of length 0.
    virtual AccessibilityResult<AccessibleRange> selection(const AccessibleElementRef &element) const = 0;
    virtual AccessibilityResult<QString> textInRange(const AccessibleElementRef &element,
                                                     const AccessibleRange &range) const = 0;
    // The process the element belongs to.
    virtual AccessibilityResult<qint32> process(const AccessibleElementRef &element) const = 0;
};

// Sets a deadline for the calls made while it lives, and takes it away at the end.
class AccessibilityDeadline {
public:
    AccessibilityDeadline(const Accessibility &accessibility, std::chrono::milliseconds fromNow)
        : m_accessibility(accessibility)
    {
        m_accessibility.setDeadline(fromNow);
    }
    ~AccessibilityDeadline() { m_accessibility.setDeadline(std::nullopt); }
    AccessibilityDeadline(const AccessibilityDeadline &) = delete;
    AccessibilityDeadline &operator=(const AccessibilityDeadline &) = delete;

private:
    const Accessibility &m_accessibility;
};
