#include "platform/linux/atspi/AccessibilityAtspi.h"

#include "platform/core/Lifetime.h"
#include "platform/linux/dbus/DBusSignalRelay.h"
#include "platform/linux/atspi/GObjectPtr.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QCoro/QCoroDBusPendingReply>
#include <QCoro/QCoroTask>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QRegularExpression>

#include <atspi/atspi.h>

#include <memory>

namespace {

// A hung application must not freeze us for the library's default of 25 s.
constexpr int callTimeoutMs = 1000;
// Bounds of the focus search, so that a huge tree (a spreadsheet) cannot stall a dictation start.
constexpr int maximumDepth = 40;
constexpr int maximumNodes = 3000;

const QString busService = QStringLiteral("org.a11y.Bus");
const QString busPath = QStringLiteral("/org/a11y/bus");
const QString statusInterface = QStringLiteral("org.a11y.Status");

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

class AtspiElement : public AccessibleElement {
public:
    enum class Kind { systemWide, application, node };

    AtspiElement(Kind kind, AtspiAccessible *object) : m_kind(kind), m_object(object) {}

    Kind kind() const { return m_kind; }
    AtspiAccessible *object() const { return m_object.get(); }

    QString describe() const override
    {
        if (m_kind == Kind::systemWide)
            return QStringLiteral("systemWide");
        ErrorTrap roleError, nameError;
        OwnedText role(atspi_accessible_get_role_name(object(), roleError.out()));
        OwnedText name(atspi_accessible_get_name(object(), nameError.out()));
        return QStringLiteral("%1 '%2'").arg(fromUtf8(role.get()), fromUtf8(name.get()));
    }

private:
    Kind m_kind;
    GObjectPtr<AtspiAccessible> m_object;
};

const AtspiElement *asAtspi(const AccessibleElementRef &element)
{
    return dynamic_cast<const AtspiElement *>(element.get());
}

qint32 ownPid()
{
    return qint32(QCoreApplication::applicationPid());
}

bool hasState(AtspiAccessible *object, AtspiStateType state)
{
    GObjectPtr<AtspiStateSet> states(atspi_accessible_get_state_set(object));
    return states && atspi_state_set_contains(states.get(), state);
}

GObjectPtr<AtspiAccessible> child(AtspiAccessible *object, int index)
{
    ErrorTrap error;
    GObjectPtr<AtspiAccessible> result(atspi_accessible_get_child_at_index(object, index, error.out()));
    if (error.failed())
        return nullptr;
    return result;
}

int childCount(AtspiAccessible *object)
{
    ErrorTrap error;
    const int count = atspi_accessible_get_child_count(object, error.out());
    return error.failed() ? 0 : count;
}

AtspiRole roleOf(AtspiAccessible *object)
{
    ErrorTrap error;
    const AtspiRole role = atspi_accessible_get_role(object, error.out());
    return error.failed() ? ATSPI_ROLE_INVALID : role;
}

bool hasText(AtspiAccessible *object)
{
    GObjectPtr<AtspiText> text(atspi_accessible_get_text_iface(object));
    return text != nullptr;
}

// The text interface of an element whose text we may read; otherwise the error to report.
int readableText(AtspiAccessible *object, GObjectPtr<AtspiText> &text)
{
    // A password field's text is none of our business, whatever the toolkit would hand out.
    if (roleOf(object) == ATSPI_ROLE_PASSWORD_TEXT)
        return AccessibilityError::noValue;
    text.reset(atspi_accessible_get_text_iface(object));
    return text ? AccessibilityError::success : AccessibilityError::attributeUnsupported;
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
        GObjectPtr<AtspiStateSet> states(atspi_accessible_get_state_set(object));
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

    GObjectPtr<AtspiAccessible> result() { return std::move(firstFocused); }
};

GObjectPtr<AtspiAccessible> focusedIn(AtspiAccessible *root)
{
    FocusSearch search;
    if (auto found = search.run(root, 0))
        return found;
    return search.result();
}

// The application that holds the active window, and that window.
std::pair<GObjectPtr<AtspiAccessible>, GObjectPtr<AtspiAccessible>> activeApplication()
{
    GObjectPtr<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop)
        return {};
    const int apps = childCount(desktop.get());
    for (int i = 0; i < apps; ++i) {
        auto app = child(desktop.get(), i);
        if (!app)
            continue;
        ErrorTrap error;
        const guint pid = atspi_accessible_get_process_id(app.get(), error.out());
        if (error.failed() || qint32(pid) == ownPid())
            continue;
        const int windows = childCount(app.get());
        for (int w = 0; w < windows; ++w) {
            auto window = child(app.get(), w);
            if (window && hasState(window.get(), ATSPI_STATE_ACTIVE))
                return {std::move(app), std::move(window)};
        }
    }
    return {};
}

// AT-SPI knows no search role: toolkits say it in the name, the placeholder or the web role.
bool looksLikeSearch(AtspiAccessible *object)
{
    ErrorTrap nameError;
    OwnedText name(atspi_accessible_get_name(object, nameError.out()));
    if (AccessibilityAtspi::namesSearch(fromUtf8(name.get())))
        return true;
    ErrorTrap attributesError;
    GHashTable *attributes = atspi_accessible_get_attributes(object, attributesError.out());
    if (!attributes)
        return false;
    bool search = false;
    for (const char *key : {"xml-roles", "placeholder-text"}) {
        const auto *value = static_cast<const gchar *>(g_hash_table_lookup(attributes, key));
        if (value && AccessibilityAtspi::namesSearch(fromUtf8(value)))
            search = true;
    }
    g_hash_table_unref(attributes);
    return search;
}

struct Roles {
    QString role;
    QString subrole;
};

Roles rolesOf(AtspiAccessible *object)
{
    namespace R = AccessibilityRole;
    switch (roleOf(object)) {
    case ATSPI_ROLE_PASSWORD_TEXT:
        return {R::textField, R::secureTextField};
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_EDITBAR:
        if (hasState(object, ATSPI_STATE_MULTI_LINE))
            return {R::textArea, {}};
        // Qt sets neither single- nor multi-line on a line edit: not multi-line means one line.
        return {R::textField, looksLikeSearch(object) ? R::searchField : QString()};
    case ATSPI_ROLE_DOCUMENT_TEXT:
    case ATSPI_ROLE_PARAGRAPH:
        return {hasState(object, ATSPI_STATE_EDITABLE) ? R::textArea : R::unknown, {}};
    case ATSPI_ROLE_COMBO_BOX:
        return {R::comboBox, {}};
    case ATSPI_ROLE_DOCUMENT_WEB:
    case ATSPI_ROLE_DOCUMENT_FRAME:
        return {R::webArea, {}};
    case ATSPI_ROLE_PUSH_BUTTON:
    case ATSPI_ROLE_TOGGLE_BUTTON:
        return {R::button, {}};
    case ATSPI_ROLE_MENU:
    case ATSPI_ROLE_MENU_BAR:
    case ATSPI_ROLE_POPUP_MENU:
        return {R::menu, {}};
    case ATSPI_ROLE_MENU_ITEM:
    case ATSPI_ROLE_CHECK_MENU_ITEM:
    case ATSPI_ROLE_RADIO_MENU_ITEM:
    case ATSPI_ROLE_TEAROFF_MENU_ITEM:
        return {R::menuItem, {}};
    case ATSPI_ROLE_APPLICATION:
        return {R::application, {}};
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW:
    case ATSPI_ROLE_DIALOG:
        return {R::window, {}};
    default:
        return {R::unknown, {}};
    }
}

AccessibilityValue elementValue(GObjectPtr<AtspiAccessible> object)
{
    if (!object)
        return AccessibilityValue::failed(AccessibilityError::noValue);
    return AccessibilityValue::of(QVariant::fromValue(
        AccessibleElementRef(std::make_shared<AtspiElement>(AtspiElement::Kind::node, object.release()))));
}

} // namespace

bool AccessibilityAtspi::namesSearch(const QString &text)
{
    // A word that starts so: "Suche", "Suchbegriff", "Search box" — not "Besuch" or "Research".
    static const QRegularExpression word(QStringLiteral("\\b(such|search)"),
                                         QRegularExpression::CaseInsensitiveOption
                                             | QRegularExpression::UseUnicodePropertiesOption);
    return word.match(text).hasMatch();
}

// What the session bus last said about the accessibility bus: whether it runs and whether it is
// enabled. Kept up to date by the bus's own announcements (owner changes, PropertiesChanged of
// org.a11y.Status) and by refreshes whose answers are taken when they come.
struct AccessibilityAtspi::BusState : QObject {
    BusState() : watcher(busService, QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForOwnerChange)
    {
        QDBusConnection session = QDBusConnection::sessionBus();
        if (!session.isConnected())
            return;
        QObject::connect(&watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                         [this](const QString &, const QString &, const QString &owner) {
                             present = !owner.isEmpty();
                             enabled = false;
                             if (*present)
                                 refreshEnabled();
                         });
        DBusSignalRelay::connect(session,
                                 {busService, busPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                  QStringLiteral("PropertiesChanged"), QStringLiteral("sa{sv}as")},
                                 this, [this](const QDBusMessage &message) {
                                     const QList<QVariant> arguments = message.arguments();
                                     if (arguments.size() < 2 || arguments[0].toString() != statusInterface)
                                         return;
                                     const QVariantMap changed = qdbus_cast<QVariantMap>(arguments[1]);
                                     if (const auto it = changed.find(QStringLiteral("IsEnabled")); it != changed.end())
                                         enabled = it->toBool();
                                 });
        // The one question that waits, bounded: callers want an answer on their first read. It does
        // not start the accessibility bus; asking for trust does.
        QDBusMessage query = enabledQuery();
        query.setAutoStartService(false);
        const QDBusMessage reply = session.call(query, QDBus::Block, callTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage) {
            present = true;
            enabled = !reply.arguments().isEmpty() && reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
        } else {
            present = reply.errorName() != QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown")
                && reply.errorName() != QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner");
            enabled = false;
        }
    }

    static QDBusMessage enabledQuery()
    {
        QDBusMessage message = QDBusMessage::createMethodCall(busService, busPath,
                                                              QStringLiteral("org.freedesktop.DBus.Properties"),
                                                              QStringLiteral("Get"));
        message.setArguments({statusInterface, QStringLiteral("IsEnabled")});
        return message;
    }

    // Asks again without waiting; at most one question is on its way.
    void refreshEnabled()
    {
        if (refreshing || !QDBusConnection::sessionBus().isConnected())
            return;
        refreshing = true;
        askEnabled(lifetime.token());
    }

    QCoro::Task<> askEnabled(LifetimeToken alive)
    {
        const QDBusPendingReply<QDBusVariant> reply
            = co_await QDBusPendingReply<QDBusVariant>(QDBusConnection::sessionBus().asyncCall(enabledQuery()));
        if (!alive)
            co_return;
        refreshing = false;
        if (reply.isValid())
            enabled = reply.value().variant().toBool();
    }

    // Sets the flag without waiting; the bus announces the change, and a refused call is asked again.
    void enable()
    {
        QDBusMessage message = QDBusMessage::createMethodCall(busService, busPath,
                                                              QStringLiteral("org.freedesktop.DBus.Properties"),
                                                              QStringLiteral("Set"));
        message.setArguments({statusInterface, QStringLiteral("IsEnabled"), QVariant::fromValue(QDBusVariant(true))});
        setEnabled(message, lifetime.token());
        present = true;
        enabled = true;
    }

    QCoro::Task<> setEnabled(QDBusMessage message, LifetimeToken alive)
    {
        const QDBusPendingReply<> reply = co_await QDBusPendingReply<>(QDBusConnection::sessionBus().asyncCall(message));
        if (!alive || !reply.isError())
            co_return;
        enabled = false;
        if (reply.error().type() == QDBusError::ServiceUnknown)
            present = false;
        else
            refreshEnabled();
    }

    QDBusServiceWatcher watcher;
    std::optional<bool> present;
    bool enabled = false;
    bool refreshing = false;
    Lifetime lifetime;
};

AccessibilityAtspi::AccessibilityAtspi() = default;

AccessibilityAtspi::~AccessibilityAtspi() = default;

AccessibilityAtspi::BusState &AccessibilityAtspi::bus() const
{
    if (!m_bus)
        m_bus = std::make_unique<BusState>();
    return *m_bus;
}

bool AccessibilityAtspi::ensureInitialized() const
{
    if (m_initialized)
        return true;
    if (m_initFailed || !isAvailable())
        return false;
    // atspi_init returns 0 on first success and 1 when already initialised.
    if (atspi_init() > 1) {
        m_initFailed = true;
        return false;
    }
    atspi_set_timeout(callTimeoutMs, callTimeoutMs);
    m_initialized = true;
    return true;
}

bool AccessibilityAtspi::isAvailable() const
{
    return QDBusConnection::sessionBus().isConnected() && bus().present.value_or(false);
}

bool AccessibilityAtspi::isProcessTrusted() const
{
    if (!isAvailable())
        return false;
    BusState &state = bus();
    // Another program (a screen reader, the desktop's settings) may switch the flag silently.
    state.refreshEnabled();
    return state.enabled;
}

bool AccessibilityAtspi::requestTrust()
{
    if (isProcessTrusted())
        return true;
    if (!QDBusConnection::sessionBus().isConnected())
        return false;
    // The bus (started for the call where it is not running) takes the flag from whoever sets
    // it; a refusal is seen on the next read.
    bus().enable();
    return true;
}

AccessibleElementRef AccessibilityAtspi::systemWide() const
{
    return std::make_shared<AtspiElement>(AtspiElement::Kind::systemWide, nullptr);
}

AccessibleElementRef AccessibilityAtspi::application(qint32 pid) const
{
    if (pid <= 0 || pid == ownPid() || !ensureInitialized())
        return nullptr;
    GObjectPtr<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop)
        return nullptr;
    const int apps = childCount(desktop.get());
    for (int i = 0; i < apps; ++i) {
        auto app = child(desktop.get(), i);
        if (!app)
            continue;
        ErrorTrap error;
        const guint appPid = atspi_accessible_get_process_id(app.get(), error.out());
        if (!error.failed() && qint32(appPid) == pid)
            return std::make_shared<AtspiElement>(AtspiElement::Kind::application, app.release());
    }
    return nullptr;
}

AccessibilityValue AccessibilityAtspi::attributeValue(const AccessibleElementRef &element, const QString &attribute) const
{
    namespace A = AccessibilityAttribute;
    const AtspiElement *atspi = asAtspi(element);
    if (!atspi)
        return AccessibilityValue::failed(AccessibilityError::invalidElement);
    if (!isProcessTrusted())
        return AccessibilityValue::failed(AccessibilityError::apiDisabled);
    if (!ensureInitialized())
        return AccessibilityValue::failed(AccessibilityError::cannotComplete);

    if (atspi->kind() == AtspiElement::Kind::systemWide) {
        if (attribute == A::role)
            return AccessibilityValue::of(QStringLiteral("AXSystemWide"));
        if (attribute != A::focusedUIElement)
            return AccessibilityValue::failed(AccessibilityError::attributeUnsupported);
        auto [app, window] = activeApplication();
        if (!window)
            return AccessibilityValue::failed(AccessibilityError::noValue);
        return elementValue(focusedIn(window.get()));
    }

    AtspiAccessible *object = atspi->object();
    if (attribute == A::focusedUIElement) {
        if (atspi->kind() != AtspiElement::Kind::application)
            return AccessibilityValue::failed(AccessibilityError::attributeUnsupported);
        // Prefer the active window; an application in the background still remembers its focus.
        const int windows = childCount(object);
        for (int w = 0; w < windows; ++w) {
            auto window = child(object, w);
            if (window && hasState(window.get(), ATSPI_STATE_ACTIVE))
                return elementValue(focusedIn(window.get()));
        }
        return elementValue(focusedIn(object));
    }
    if (attribute == A::role || attribute == A::subrole) {
        const Roles roles = rolesOf(object);
        const QString &value = attribute == A::role ? roles.role : roles.subrole;
        if (value.isEmpty())
            return AccessibilityValue::failed(AccessibilityError::noValue);
        return AccessibilityValue::of(value);
    }
    if (attribute == A::roleName) {
        ErrorTrap error;
        OwnedText name(atspi_accessible_get_role_name(object, error.out()));
        if (error.failed())
            return AccessibilityValue::failed(AccessibilityError::cannotComplete);
        return AccessibilityValue::of(fromUtf8(name.get()));
    }
    if (attribute == A::title) {
        ErrorTrap error;
        OwnedText name(atspi_accessible_get_name(object, error.out()));
        if (error.failed())
            return AccessibilityValue::failed(AccessibilityError::cannotComplete);
        return AccessibilityValue::of(fromUtf8(name.get()));
    }
    if (attribute == A::selectedTextRange) {
        GObjectPtr<AtspiText> text;
        if (const int error = readableText(object, text))
            return AccessibilityValue::failed(error);
        ErrorTrap caretError;
        const gint caret = atspi_text_get_caret_offset(text.get(), caretError.out());
        if (caretError.failed() || caret < 0)
            return AccessibilityValue::failed(AccessibilityError::cannotComplete);
        return AccessibilityValue::of(QVariant::fromValue(AccessibleRange{caret, 0}));
    }
    if (attribute == A::value || attribute == A::numberOfCharacters) {
        GObjectPtr<AtspiText> text;
        if (const int error = readableText(object, text))
            return AccessibilityValue::failed(error);
        ErrorTrap countError;
        const gint count = atspi_text_get_character_count(text.get(), countError.out());
        if (countError.failed())
            return AccessibilityValue::failed(AccessibilityError::cannotComplete);
        if (attribute == A::numberOfCharacters)
            return AccessibilityValue::of(qint64(count));
        ErrorTrap textError;
        OwnedText content(atspi_text_get_text(text.get(), 0, count, textError.out()));
        if (textError.failed())
            return AccessibilityValue::failed(AccessibilityError::cannotComplete);
        return AccessibilityValue::of(fromUtf8(content.get()));
    }
    return AccessibilityValue::failed(AccessibilityError::attributeUnsupported);
}

AccessibilityValue AccessibilityAtspi::parameterizedAttributeValue(const AccessibleElementRef &element,
                                                                   const QString &attribute,
                                                                   const QVariant &parameter) const
{
    const AtspiElement *atspi = asAtspi(element);
    if (!atspi || atspi->kind() != AtspiElement::Kind::node)
        return AccessibilityValue::failed(AccessibilityError::invalidElement);
    if (attribute != AccessibilityAttribute::stringForRange)
        return AccessibilityValue::failed(AccessibilityError::attributeUnsupported);
    if (!parameter.canConvert<AccessibleRange>() || parameter.metaType() != QMetaType::fromType<AccessibleRange>())
        return AccessibilityValue::failed(AccessibilityError::failure);
    if (!isProcessTrusted())
        return AccessibilityValue::failed(AccessibilityError::apiDisabled);
    if (!ensureInitialized())
        return AccessibilityValue::failed(AccessibilityError::cannotComplete);
    AtspiAccessible *object = atspi->object();
    GObjectPtr<AtspiText> text;
    if (const int error = readableText(object, text))
        return AccessibilityValue::failed(error);
    const auto range = parameter.value<AccessibleRange>();
    if (range.location < 0 || range.length < 0 || range.location + range.length > G_MAXINT)
        return AccessibilityValue::failed(AccessibilityError::failure);
    ErrorTrap error;
    OwnedText content(atspi_text_get_text(text.get(), gint(range.location), gint(range.location + range.length),
                                        error.out()));
    if (error.failed())
        return AccessibilityValue::failed(AccessibilityError::cannotComplete);
    return AccessibilityValue::of(fromUtf8(content.get()));
}
