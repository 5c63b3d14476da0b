#pragma once

#include "platform/core/Lifetime.h"
#include "platform/core/NoteSink.h"
#include "platform/linux/routes/DesktopRoute.h"
#include "platform/services/DesktopReport.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// One need's table: its routes in order, and what stands when none serves — the log's word
// ("keines"), the reason, what the report tells the user (without one: the routes' reasons), and
// the service given instead.
template <typename Service>
struct NeedTable {
    QString need;
    std::vector<DesktopRoute<Service>> routes;
    QString noneWord;
    QString noneWhy;
    QString noneMissing;
    std::function<std::unique_ptr<Service>(const QString &reason)> standIn;
};

// A need's table and what it chose: the service, the report's row, the log line (written whenever
// the choice changes).
template <typename Service>
class NeedRoutes {
public:
    NeedRoutes(NeedTable<Service> table, NoteSink notes) : m_table(std::move(table)), m_notes(std::move(notes))
    {
        m_reported.name = m_table.need;
        m_reported.missing = QStringLiteral("wird noch geprüft");
    }

    // Runs the table; a table whose routes all answer at once is chosen when this returns.
    QCoro::Task<> choose()
    {
        const LifetimeToken alive = m_lifetime.token();
        // Built outside the co_await: GCC 12 destroys temporaries of a co_await expression twice.
        const std::function<bool()> current = [alive] { return bool(alive); };
        QCoro::Task<RouteChoice<Service>> choosing = chooseRoute(m_table.routes, current);
        RouteChoice<Service> choice = co_await choosing;
        if (choice.abandoned || !alive)
            co_return;
        QString line;
        if (choice.isServed()) {
            const DesktopRoute<Service> &route = m_table.routes[std::size_t(choice.route)];
            line = DesktopRoutesText::chosen(m_table.need, route.name, route.namesRefusals ? choice.refusals : QStringList());
            m_reported = {m_table.need, route.name, route.limit};
            m_service = std::move(choice.service);
        } else {
            const QString reason = DesktopRoutesText::reason(m_table.noneWhy, choice.refusals);
            line = DesktopRoutesText::none(m_table.need, m_table.noneWord, m_table.noneWhy, choice.refusals);
            m_reported = {m_table.need, {},
                          !m_table.noneMissing.isEmpty() ? m_table.noneMissing
                          : m_table.noneWhy.isEmpty()    ? choice.reasons.join(QStringLiteral("; "))
                                                         : reason};
            m_service = m_table.standIn ? m_table.standIn(reason) : nullptr;
        }
        m_chosen = true;
        if (m_notes && line != m_lastLine)
            m_notes(line);
        m_lastLine = line;
        emitChosen();
    }

    bool isChosen() const { return m_chosen; }
    Service *service() const { return m_service.get(); }
    std::unique_ptr<Service> take() { return std::move(m_service); }
    const DesktopReport::Need &reported() const { return m_reported; }
    // Called once the choice is made (at once when it is made already).
    void whenChosen(std::function<void(Service *)> then)
    {
        m_then = std::move(then);
        if (m_chosen)
            emitChosen();
    }

private:
    void emitChosen()
    {
        if (m_then)
            std::exchange(m_then, {})(m_service.get());
    }

    NeedTable<Service> m_table;
    NoteSink m_notes;
    std::unique_ptr<Service> m_service;
    DesktopReport::Need m_reported;
    bool m_chosen = false;
    QString m_lastLine;
    std::function<void(Service *)> m_then;
    Lifetime m_lifetime;
};

// A route whose backend opens at once (the compositor's globals, an X11 display).
template <typename Service, typename Made>
std::function<QCoro::Task<Opened<Service>>()> openingAtOnce(std::function<std::unique_ptr<Made>()> make,
                                                             Problem (Made::*open)())
{
    return DesktopRoute<Service>::template opening<Made>(std::move(make), [open](Made &made) -> QCoro::Task<Problem> {
        return [](Problem problem) -> QCoro::Task<Problem> { co_return problem; }((made.*open)());
    });
}

// A route whose backend's opening is awaited.
template <typename Service, typename Made>
std::function<QCoro::Task<Opened<Service>>()> openingAwaited(std::function<std::unique_ptr<Made>()> make,
                                                              QCoro::Task<Problem> (Made::*open)())
{
    return DesktopRoute<Service>::template opening<Made>(std::move(make),
                                                         [open](Made &made) { return (made.*open)(); });
}

// A route that serves with what is there already.
template <typename Service>
std::function<QCoro::Task<Opened<Service>>()> servingAsIs(std::function<std::unique_ptr<Service>()> make)
{
    return [make = std::move(make)]() {
        return [](std::unique_ptr<Service> made) -> QCoro::Task<Opened<Service>> {
            co_return Opened<Service>{std::move(made), Problem::none()};
        }(make ? make() : nullptr);
    };
}
