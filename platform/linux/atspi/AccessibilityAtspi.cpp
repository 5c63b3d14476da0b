#include "platform/linux/atspi/AccessibilityAtspi.h"

#include "platform/linux/atspi/AtspiBus.h"
#include "platform/linux/atspi/AtspiTree.h"

#include <QCoreApplication>
#include <QDBusConnection>

namespace {

qint32 ownPid()
{
    return qint32(QCoreApplication::applicationPid());
}

AccessibilityResult<AccessibleElementRef> found(GObjectPtr<AtspiAccessible> object)
{
    if (!object)
        return AccessibilityError::noValue;
    return AtspiTree::wrap(std::move(object));
}

// One read of an element whose object could be had: its error otherwise.
template <typename Read>
auto fromObject(const AccessibilityResult<AtspiAccessible *> &object, Read read) -> decltype(read(nullptr))
{
    if (!object)
        return object.error();
    return read(*object);
}

// One read of an element's text interface: the element's or the interface's error otherwise.
template <typename Read>
auto fromText(const AccessibilityResult<AtspiAccessible *> &object, Read read) -> decltype(read(nullptr))
{
    if (!object)
        return object.error();
    GObjectPtr<AtspiText> holder;
    const auto text = AtspiTree::readableText(*object, holder);
    if (!text)
        return text.error();
    return read(*text);
}

} // namespace

bool AccessibilityAtspi::namesSearch(const QString &text)
{
    return AtspiTree::namesSearch(text);
}

AccessibilityAtspi::AccessibilityAtspi() = default;

AccessibilityAtspi::~AccessibilityAtspi() = default;

AtspiBus &AccessibilityAtspi::bus() const
{
    if (!m_bus)
        m_bus = std::make_unique<AtspiBus>(int(AtspiTree::Calls::callLimit.count()));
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
    m_initialized = true;
    return true;
}

bool AccessibilityAtspi::isAvailable() const
{
    return QDBusConnection::sessionBus().isConnected() && bus().present().value_or(false);
}

bool AccessibilityAtspi::isProcessTrusted() const
{
    if (!isAvailable())
        return false;
    // Another program (a screen reader, the desktop's settings) may switch the flag silently.
    bus().refreshEnabled();
    return bus().enabled();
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

void AccessibilityAtspi::setDeadline(std::optional<std::chrono::milliseconds> fromNow) const
{
    if (fromNow)
        AtspiTree::Calls::setDeadline(std::chrono::steady_clock::now() + *fromNow);
    else
        AtspiTree::Calls::setDeadline(std::nullopt);
}

std::optional<AccessibilityError> AccessibilityAtspi::refusal() const
{
    if (!isProcessTrusted())
        return AccessibilityError::disabled;
    if (!ensureInitialized())
        return AccessibilityError::notResponding;
    if (!AtspiTree::Calls::mayCall())
        return AccessibilityError::notResponding;
    return std::nullopt;
}

AccessibilityResult<AccessibleElementRef> AccessibilityAtspi::focusedElement() const
{
    if (const auto refused = refusal())
        return *refused;
    const AtspiTree::ActiveApplication active = AtspiTree::activeApplication(ownPid());
    if (!active.window)
        return AtspiTree::Calls::mayCall() ? AccessibilityError::noValue : AccessibilityError::notResponding;
    return found(AtspiTree::focusedIn(active.window.get()));
}

std::optional<AccessibilityAtspi::ActiveProcess> AccessibilityAtspi::activeProcess() const
{
    if (refusal())
        return std::nullopt;
    const AtspiTree::ActiveApplication active = AtspiTree::activeApplication(ownPid());
    if (!active.application)
        return std::nullopt;
    const auto pid = AtspiTree::processOf(active.application.get());
    if (!pid || *pid <= 0)
        return std::nullopt;
    return ActiveProcess{*pid, AtspiTree::nameOf(active.application.get()).valueOr(QString())};
}

AccessibilityResult<AccessibleElementRef> AccessibilityAtspi::focusedElement(qint32 pid) const
{
    if (pid <= 0 || pid == ownPid())
        return AccessibilityError::elementGone;
    if (const auto refused = refusal())
        return *refused;
    const GObjectPtr<AtspiAccessible> application = AtspiTree::applicationOf(pid);
    if (!application)
        return AccessibilityError::elementGone;
    return found(AtspiTree::focusedInApplication(application.get()));
}

AccessibilityResult<AtspiAccessible *> AccessibilityAtspi::readable(const AccessibleElementRef &element) const
{
    AtspiAccessible *object = AtspiTree::unwrap(element);
    if (!object)
        return AccessibilityError::elementGone;
    if (const auto refused = refusal())
        return *refused;
    return object;
}

AccessibilityResult<AccessibleRole> AccessibilityAtspi::role(const AccessibleElementRef &element) const
{
    return fromObject(readable(element), AtspiTree::roleOf);
}

AccessibilityResult<QString> AccessibilityAtspi::roleName(const AccessibleElementRef &element) const
{
    return fromObject(readable(element), AtspiTree::roleNameOf);
}

AccessibilityResult<QString> AccessibilityAtspi::name(const AccessibleElementRef &element) const
{
    return fromObject(readable(element), AtspiTree::nameOf);
}

AccessibilityResult<AccessibleStates> AccessibilityAtspi::states(const AccessibleElementRef &element) const
{
    return fromObject(readable(element), AtspiTree::statesOf);
}

AccessibilityResult<qint32> AccessibilityAtspi::process(const AccessibleElementRef &element) const
{
    return fromObject(readable(element), AtspiTree::processOf);
}

AccessibilityResult<qint64> AccessibilityAtspi::characterCount(const AccessibleElementRef &element) const
{
    return fromText(readable(element), AtspiTree::characterCountOf);
}

AccessibilityResult<QString> AccessibilityAtspi::text(const AccessibleElementRef &element) const
{
    return fromText(readable(element), [](AtspiText *text) -> AccessibilityResult<QString> {
        const auto count = AtspiTree::characterCountOf(text);
        if (!count)
            return count.error();
        return AtspiTree::textOf(text, 0, *count);
    });
}

AccessibilityResult<AccessibleRange> AccessibilityAtspi::selection(const AccessibleElementRef &element) const
{
    return fromText(readable(element), AtspiTree::selectionOf);
}

AccessibilityResult<QString> AccessibilityAtspi::textInRange(const AccessibleElementRef &element,
                                                             const AccessibleRange &range) const
{
    if (range.location < 0 || range.length < 0) {
        const auto object = readable(element);
        return object ? AccessibilityError::failed : object.error();
    }
    return fromText(readable(element), [&range](AtspiText *text) {
        return AtspiTree::textOf(text, range.location, range.location + range.length);
    });
}
