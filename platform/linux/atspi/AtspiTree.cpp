#include "platform/linux/atspi/AtspiTree.h"

#include <QRegularExpression>

#include <algorithm>

namespace AtspiTree {

namespace {

// Bounds of the focus search, so that a huge tree (a spreadsheet) cannot stall a dictation start.
constexpr int maximumDepth = 40;
constexpr int maximumNodes = 3000;

std::optional<std::chrono::steady_clock::time_point> deadline;
// The timeout the library was last given, so that it is set only when it changes.
qint64 libraryTimeoutMs = -1;

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
using OwnedText = std::unique_ptr<gchar, GFree>;

// Takes the error out of a GError, so the caller cannot forget to free it.
class ErrorTrap {
public:
    ErrorTrap() = default;
    ErrorTrap(const ErrorTrap &) = delete;
    ErrorTrap &operator=(const ErrorTrap &) = delete;
    ~ErrorTrap()
    {
        if (m_error)
            g_error_free(m_error);
    }
    GError **out() { return &m_error; }
    bool failed() const { return m_error != nullptr; }

private:
    GError *m_error = nullptr;
};

QString fromUtf8(const gchar *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

GObjectPtr<AtspiStateSet> stateSet(AtspiAccessible *object)
{
    if (!Calls::mayCall())
        return nullptr;
    return GObjectPtr<AtspiStateSet>(atspi_accessible_get_state_set(object));
}

bool hasState(AtspiAccessible *object, AtspiStateType state)
{
    GObjectPtr<AtspiStateSet> states = stateSet(object);
    return states && atspi_state_set_contains(states.get(), state);
}

GObjectPtr<AtspiAccessible> child(AtspiAccessible *object, int index)
{
    if (!Calls::mayCall())
        return nullptr;
    ErrorTrap error;
    GObjectPtr<AtspiAccessible> result(atspi_accessible_get_child_at_index(object, index, error.out()));
    if (error.failed())
        return nullptr;
    return result;
}

int childCount(AtspiAccessible *object)
{
    if (!Calls::mayCall())
        return 0;
    ErrorTrap error;
    const int count = atspi_accessible_get_child_count(object, error.out());
    return error.failed() ? 0 : count;
}

AccessibilityResult<AtspiRole> atspiRole(AtspiAccessible *object)
{
    if (!Calls::mayCall())
        return AccessibilityError::notResponding;
    ErrorTrap error;
    const AtspiRole role = atspi_accessible_get_role(object, error.out());
    if (error.failed())
        return AccessibilityError::notResponding;
    return role;
}

bool hasText(AtspiAccessible *object)
{
    if (!Calls::mayCall())
        return false;
    GObjectPtr<AtspiText> text(atspi_accessible_get_text_iface(object));
    return text != nullptr;
}

GObjectPtr<AtspiAccessible> activeWindowOf(AtspiAccessible *application)
{
    const int windows = childCount(application);
    for (int w = 0; w < windows; ++w) {
        auto window = child(application, w);
        if (window && hasState(window.get(), ATSPI_STATE_ACTIVE))
            return window;
    }
    return nullptr;
}

// Depth-first search for the focused object below a window. Some toolkits mark two objects
// focused (a Qt text edit and its viewport); the one with a text interface wins.
struct FocusSearch {
    int visited = 0;
    GObjectPtr<AtspiAccessible> firstFocused;

    GObjectPtr<AtspiAccessible> run(AtspiAccessible *object, int depth)
    {
        if (++visited > maximumNodes || depth > maximumDepth)
            return nullptr;
        GObjectPtr<AtspiStateSet> states = stateSet(object);
        if (!states)
            return nullptr;
        if (depth > 0 && !atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING))
            return nullptr;
        if (atspi_state_set_contains(states.get(), ATSPI_STATE_FOCUSED)) {
            if (hasText(object))
                return GObjectPtr<AtspiAccessible>(ATSPI_ACCESSIBLE(g_object_ref(object)));
            if (!firstFocused)
                firstFocused.reset(ATSPI_ACCESSIBLE(g_object_ref(object)));
        }
        // Lists and tables that manage their descendants can have millions of children.
        if (atspi_state_set_contains(states.get(), ATSPI_STATE_MANAGES_DESCENDANTS))
            return nullptr;
        const int count = childCount(object);
        for (int i = 0; i < count; ++i) {
            if (auto next = child(object, i)) {
                if (auto found = run(next.get(), depth + 1))
                    return found;
            }
        }
        return nullptr;
    }
};

// AT-SPI knows no search role: toolkits say it in the name, the placeholder or the web role.
bool looksLikeSearch(AtspiAccessible *object)
{
    if (const auto name = nameOf(object); name && namesSearch(*name))
        return true;
    if (!Calls::mayCall())
        return false;
    ErrorTrap attributesError;
    GHashTable *attributes = atspi_accessible_get_attributes(object, attributesError.out());
    if (!attributes)
        return false;
    bool search = false;
    for (const char *key : {"xml-roles", "placeholder-text"}) {
        const auto *value = static_cast<const gchar *>(g_hash_table_lookup(attributes, key));
        if (value && namesSearch(fromUtf8(value)))
            search = true;
    }
    g_hash_table_unref(attributes);
    return search;
}

} // namespace

void Calls::setDeadline(std::optional<std::chrono::steady_clock::time_point> at)
{
    deadline = at;
}

bool Calls::mayCall()
{
    using namespace std::chrono;
    milliseconds limit = callLimit;
    if (deadline) {
        const auto left = duration_cast<milliseconds>(*deadline - steady_clock::now());
        if (left <= milliseconds::zero())
            return false;
        limit = std::min(limit, left);
    }
    if (limit.count() != libraryTimeoutMs) {
        libraryTimeoutMs = limit.count();
        atspi_set_timeout(int(libraryTimeoutMs), int(libraryTimeoutMs));
    }
    return true;
}

QString Element::describe() const
{
    const QString role = roleNameOf(object()).valueOr(QString());
    const QString name = nameOf(object()).valueOr(QString());
    return QStringLiteral("%1 '%2'").arg(role, name);
}

AccessibleElementRef wrap(GObjectPtr<AtspiAccessible> object)
{
    return std::make_shared<Element>(std::move(object));
}

AtspiAccessible *unwrap(const AccessibleElementRef &element)
{
    const auto *atspi = dynamic_cast<const Element *>(element.get());
    return atspi ? atspi->object() : nullptr;
}

GObjectPtr<AtspiAccessible> applicationOf(qint32 pid)
{
    if (!Calls::mayCall())
        return nullptr;
    GObjectPtr<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop)
        return nullptr;
    const int apps = childCount(desktop.get());
    for (int i = 0; i < apps; ++i) {
        auto app = child(desktop.get(), i);
        if (app && processOf(app.get()).valueOr(0) == pid)
            return app;
    }
    return nullptr;
}

ActiveApplication activeApplication(qint32 ownPid)
{
    if (!Calls::mayCall())
        return {};
    GObjectPtr<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop)
        return {};
    const int apps = childCount(desktop.get());
    for (int i = 0; i < apps; ++i) {
        auto app = child(desktop.get(), i);
        if (!app)
            continue;
        const auto pid = processOf(app.get());
        if (!pid || *pid == ownPid)
            continue;
        if (auto window = activeWindowOf(app.get()))
            return {std::move(app), std::move(window)};
    }
    return {};
}

GObjectPtr<AtspiAccessible> focusedIn(AtspiAccessible *root)
{
    FocusSearch search;
    if (auto found = search.run(root, 0))
        return found;
    return std::move(search.firstFocused);
}

GObjectPtr<AtspiAccessible> focusedInApplication(AtspiAccessible *application)
{
    // An application in the background still remembers its focus.
    if (auto window = activeWindowOf(application))
        return focusedIn(window.get());
    return focusedIn(application);
}

AccessibilityResult<AccessibleRole> roleOf(AtspiAccessible *object)
{
    using R = AccessibleRole;
    const auto role = atspiRole(object);
    if (!role)
        return role.error();
    switch (*role) {
    case ATSPI_ROLE_PASSWORD_TEXT:
        return R::passwordField;
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_EDITBAR:
        if (hasState(object, ATSPI_STATE_MULTI_LINE))
            return R::textArea;
        // Qt sets neither single- nor multi-line on a line edit: not multi-line means one line.
        return looksLikeSearch(object) ? R::searchField : R::textField;
    case ATSPI_ROLE_DOCUMENT_TEXT:
    case ATSPI_ROLE_PARAGRAPH:
        return hasState(object, ATSPI_STATE_EDITABLE) ? R::textArea : R::unknown;
    case ATSPI_ROLE_COMBO_BOX:
        return R::comboBox;
    case ATSPI_ROLE_DOCUMENT_WEB:
    case ATSPI_ROLE_DOCUMENT_FRAME:
        return R::webArea;
    case ATSPI_ROLE_PUSH_BUTTON:
    case ATSPI_ROLE_PUSH_BUTTON_MENU:
    case ATSPI_ROLE_TOGGLE_BUTTON:
    case ATSPI_ROLE_RADIO_BUTTON:
    case ATSPI_ROLE_CHECK_BOX:
        return R::button;
    case ATSPI_ROLE_LINK:
        return R::link;
    case ATSPI_ROLE_LABEL:
    case ATSPI_ROLE_STATIC:
        return R::label;
    case ATSPI_ROLE_LIST:
    case ATSPI_ROLE_LIST_BOX:
    case ATSPI_ROLE_TREE:
        return R::list;
    case ATSPI_ROLE_LIST_ITEM:
    case ATSPI_ROLE_TREE_ITEM:
        return R::listItem;
    case ATSPI_ROLE_PAGE_TAB:
    case ATSPI_ROLE_PAGE_TAB_LIST:
        return R::tab;
    case ATSPI_ROLE_MENU:
    case ATSPI_ROLE_MENU_BAR:
    case ATSPI_ROLE_POPUP_MENU:
        return R::menu;
    case ATSPI_ROLE_MENU_ITEM:
    case ATSPI_ROLE_CHECK_MENU_ITEM:
    case ATSPI_ROLE_RADIO_MENU_ITEM:
    case ATSPI_ROLE_TEAROFF_MENU_ITEM:
        return R::menuItem;
    case ATSPI_ROLE_APPLICATION:
        return R::application;
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW:
        return R::window;
    case ATSPI_ROLE_DIALOG:
    case ATSPI_ROLE_ALERT:
    case ATSPI_ROLE_FILE_CHOOSER:
        return R::dialog;
    default:
        return R::unknown;
    }
}

AccessibilityResult<QString> roleNameOf(AtspiAccessible *object)
{
    if (!Calls::mayCall())
        return AccessibilityError::notResponding;
    ErrorTrap error;
    OwnedText name(atspi_accessible_get_role_name(object, error.out()));
    if (error.failed())
        return AccessibilityError::notResponding;
    return fromUtf8(name.get());
}

AccessibilityResult<QString> nameOf(AtspiAccessible *object)
{
    if (!Calls::mayCall())
        return AccessibilityError::notResponding;
    ErrorTrap error;
    OwnedText name(atspi_accessible_get_name(object, error.out()));
    if (error.failed())
        return AccessibilityError::notResponding;
    return fromUtf8(name.get());
}

AccessibilityResult<AccessibleStates> statesOf(AtspiAccessible *object)
{
    if (!Calls::mayCall())
        return AccessibilityError::notResponding;
    GObjectPtr<AtspiStateSet> states = stateSet(object);
    if (!states)
        return AccessibilityError::notResponding;
    if (atspi_state_set_contains(states.get(), ATSPI_STATE_DEFUNCT))
        return AccessibilityError::elementGone;
    const auto has = [&](AtspiStateType state) { return bool(atspi_state_set_contains(states.get(), state)); };
    return AccessibleStates{.editable = has(ATSPI_STATE_EDITABLE),
                            .multiLine = has(ATSPI_STATE_MULTI_LINE),
                            .singleLine = has(ATSPI_STATE_SINGLE_LINE),
                            .focused = has(ATSPI_STATE_FOCUSED)};
}

AccessibilityResult<qint32> processOf(AtspiAccessible *object)
{
    if (!Calls::mayCall())
        return AccessibilityError::notResponding;
    ErrorTrap error;
    const guint pid = atspi_accessible_get_process_id(object, error.out());
    if (error.failed())
        return AccessibilityError::elementGone;
    return qint32(pid);
}

AccessibilityResult<AtspiText *> readableText(AtspiAccessible *object, GObjectPtr<AtspiText> &holder)
{
    // A password field's text is none of our business, whatever the toolkit would hand out.
    const auto role = atspiRole(object);
    if (!role)
        return role.error();
    if (*role == ATSPI_ROLE_PASSWORD_TEXT)
        return AccessibilityError::noValue;
    if (!Calls::mayCall())
        return AccessibilityError::notResponding;
    holder.reset(atspi_accessible_get_text_iface(object));
    if (!holder)
        return AccessibilityError::unsupported;
    return holder.get();
}

AccessibilityResult<qint64> characterCountOf(AtspiText *text)
{
    if (!Calls::mayCall())
        return AccessibilityError::notResponding;
    ErrorTrap error;
    const gint count = atspi_text_get_character_count(text, error.out());
    if (error.failed() || count < 0)
        return AccessibilityError::notResponding;
    return qint64(count);
}

AccessibilityResult<QString> textOf(AtspiText *text, qint64 from, qint64 to)
{
    if (from < 0 || to < from || to > G_MAXINT)
        return AccessibilityError::failed;
    if (!Calls::mayCall())
        return AccessibilityError::notResponding;
    ErrorTrap error;
    OwnedText content(atspi_text_get_text(text, gint(from), gint(to), error.out()));
    if (error.failed())
        return AccessibilityError::notResponding;
    return fromUtf8(content.get());
}

AccessibilityResult<AccessibleRange> selectionOf(AtspiText *text)
{
    if (!Calls::mayCall())
        return AccessibilityError::notResponding;
    ErrorTrap countError;
    const gint selections = atspi_text_get_n_selections(text, countError.out());
    if (!countError.failed() && selections > 0 && Calls::mayCall()) {
        ErrorTrap rangeError;
        AtspiRange *range = atspi_text_get_selection(text, 0, rangeError.out());
        if (range && !rangeError.failed()) {
            const AccessibleRange selected{range->start_offset, range->end_offset - range->start_offset};
            g_free(range);
            if (selected.location >= 0 && selected.length >= 0)
                return selected;
        } else if (range) {
            g_free(range);
        }
    }
    if (!Calls::mayCall())
        return AccessibilityError::notResponding;
    ErrorTrap caretError;
    const gint caret = atspi_text_get_caret_offset(text, caretError.out());
    if (caretError.failed() || caret < 0)
        return AccessibilityError::notResponding;
    return AccessibleRange{caret, 0};
}

bool namesSearch(const QString &text)
{
    // A word that starts so: "Suche", "Suchbegriff", "Search box" — not "Besuch" or "Research".
    static const QRegularExpression word(QStringLiteral("\\b(such|search)"),
                                         QRegularExpression::CaseInsensitiveOption
                                             | QRegularExpression::UseUnicodePropertiesOption);
    return word.match(text).hasMatch();
}

} // namespace AtspiTree
