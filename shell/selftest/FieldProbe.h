#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class Accessibility;
class Clock;
class PermissionsManager;
class Workspace;

// The field probe: after a countdown in which the user clicks into another program's text field,
// it reads that focused field through the accessibility services and logs (category "feldprobe")
// whether its content can be read — which decides whether insertions can be verified and
// corrections learnt there. Main thread; the countdown's sleeps leave the event loop free.
class FieldProbe {
public:
    static constexpr int countdown = 8;

    FieldProbe(const Accessibility &accessibility, const PermissionsManager &permissions, const Workspace &workspace,
               Clock &clock);

    QCoro::Task<> run();

    // "lesbar, 12 Zeichen, beginnt mit „Erste Zeile⏎…“", or "nicht lesbar" for a missing text.
    static QString readOut(const std::optional<QString> &text);

private:
    const Accessibility &m_accessibility;
    const PermissionsManager &m_permissions;
    const Workspace &m_workspace;
    Clock &m_clock;
};
