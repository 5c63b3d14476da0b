#include "platform/fakes/FakeAccessibility.h"

#include "platform/fakes/FakeClock.h"

void FakeAccessibleElement::setField(AccessibleRole kind, const QString &content)
{
    role = kind;
    text = content;
    states = AccessibleStates{.editable = true, .multiLine = kind == AccessibleRole::textArea,
                              .singleLine = kind != AccessibleRole::textArea, .focused = true};
}

FakeAccessibility::FakeAccessibility() = default;

std::shared_ptr<FakeAccessibleElement> FakeAccessibility::addApplication(qint32 pid, const QString &label)
{
    auto app = std::make_shared<FakeAccessibleElement>(label);
    app->role = AccessibleRole::application;
    app->process = pid;
    m_applications[pid] = app;
    return app;
}

std::shared_ptr<FakeAccessibleElement> FakeAccessibility::makeElement(const QString &label) const
{
    return std::make_shared<FakeAccessibleElement>(label);
}

bool FakeAccessibility::isProcessTrusted() const
{
    m_transcript << QStringLiteral("trusted?");
    return trusted;
}

bool FakeAccessibility::requestTrust()
{
    m_transcript << QStringLiteral("requestTrust");
    if (!trusted && requestGrants)
        trusted = true;
    return trusted;
}

void FakeAccessibility::setDeadline(std::optional<std::chrono::milliseconds> fromNow) const
{
    m_transcript << (fromNow ? QStringLiteral("deadline(%1ms)").arg(fromNow->count()) : QStringLiteral("deadline(none)"));
    if (fromNow && clock)
        m_deadlineMs = clock->monotonicMs() + fromNow->count();
    else
        m_deadlineMs.reset();
}

std::optional<AccessibilityError> FakeAccessibility::spend() const
{
    if (!clock)
        return std::nullopt;
    if (m_deadlineMs && clock->monotonicMs() >= *m_deadlineMs)
        return AccessibilityError::notResponding;
    clock->advance(callCost);
    return std::nullopt;
}

AccessibilityResult<const FakeAccessibleElement *> FakeAccessibility::call(const AccessibleElementRef &element,
                                                                           const QString &what) const
{
    const auto *fake = dynamic_cast<const FakeAccessibleElement *>(element.get());
    m_transcript << (fake ? fake->describe() : QStringLiteral("null")) + QLatin1Char('.') + what;
    if (const auto late = spend())
        return *late;
    if (!fake)
        return AccessibilityError::elementGone;
    if (!trusted)
        return AccessibilityError::disabled;
    return fake;
}

AccessibilityResult<AccessibleElementRef> FakeAccessibility::focusedElement() const
{
    m_transcript << QStringLiteral("focusedElement");
    if (const auto late = spend())
        return *late;
    if (!trusted)
        return AccessibilityError::disabled;
    return focus;
}

AccessibilityResult<AccessibleElementRef> FakeAccessibility::focusedElement(qint32 pid) const
{
    m_transcript << QStringLiteral("focusedElement(%1)").arg(pid);
    if (const auto late = spend())
        return *late;
    if (!trusted)
        return AccessibilityError::disabled;
    const auto it = m_applications.find(pid);
    if (it == m_applications.end())
        return AccessibilityError::elementGone;
    return it->second->focus;
}

AccessibilityResult<AccessibleRole> FakeAccessibility::role(const AccessibleElementRef &element) const
{
    const auto fake = call(element, QStringLiteral("role"));
    return fake ? (*fake)->role : fake.error();
}

AccessibilityResult<QString> FakeAccessibility::roleName(const AccessibleElementRef &element) const
{
    const auto fake = call(element, QStringLiteral("roleName"));
    return fake ? (*fake)->roleName : fake.error();
}

AccessibilityResult<QString> FakeAccessibility::name(const AccessibleElementRef &element) const
{
    const auto fake = call(element, QStringLiteral("name"));
    return fake ? (*fake)->name : fake.error();
}

AccessibilityResult<AccessibleStates> FakeAccessibility::states(const AccessibleElementRef &element) const
{
    const auto fake = call(element, QStringLiteral("states"));
    return fake ? (*fake)->states : fake.error();
}

AccessibilityResult<QString> FakeAccessibility::text(const AccessibleElementRef &element) const
{
    const auto fake = call(element, QStringLiteral("text"));
    if (!fake)
        return fake.error();
    if ((*fake)->wholeTextError)
        return *(*fake)->wholeTextError;
    return (*fake)->text;
}

AccessibilityResult<qint64> FakeAccessibility::characterCount(const AccessibleElementRef &element) const
{
    const auto fake = call(element, QStringLiteral("characterCount"));
    if (!fake)
        return fake.error();
    if ((*fake)->characterCount)
        return *(*fake)->characterCount;
    const AccessibilityResult<QString> &text = (*fake)->text;
    return text ? AccessibilityResult<qint64>(qint64(text->size())) : text.error();
}

AccessibilityResult<AccessibleRange> FakeAccessibility::selection(const AccessibleElementRef &element) const
{
    const auto fake = call(element, QStringLiteral("selection"));
    return fake ? (*fake)->selection : fake.error();
}

AccessibilityResult<QString> FakeAccessibility::textInRange(const AccessibleElementRef &element,
                                                            const AccessibleRange &range) const
{
    const auto fake = call(element, QStringLiteral("textInRange(%1,%2)").arg(range.location).arg(range.length));
    if (!fake)
        return fake.error();
    if ((*fake)->rangeError)
        return *(*fake)->rangeError;
    const AccessibilityResult<QString> &text = (*fake)->text;
    if (!text)
        return text.error();
    if (range.location < 0 || range.length < 0 || range.location + range.length > text->size())
        return AccessibilityError::failed;
    return text->mid(range.location, range.length);
}

AccessibilityResult<qint32> FakeAccessibility::process(const AccessibleElementRef &element) const
{
    const auto fake = call(element, QStringLiteral("process"));
    return fake ? (*fake)->process : fake.error();
}
