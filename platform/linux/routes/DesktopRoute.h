#pragma once

#include "platform/core/Problem.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// What opening a route gave: its service, or why it does not serve. A route that serves without
// a service of its own (the panels as plain windows) gives none and no problem.
template <typename Service>
struct Opened {
    std::unique_ptr<Service> service;
    Problem problem;
};

// One way this desktop may serve a need (the hotkey, the paste keys, the clipboard, …), in the
// order a need's table tries them: its name as the log and the report show it, a precondition
// that says why it is not worth a try here (another desktop, the user did not allow it), and the
// making and opening of its backend, awaited. `Args` are what each try is given (the hotkey).
template <typename ServiceType, typename... Args>
struct DesktopRoute {
    using Service = ServiceType;
    using Open = std::function<QCoro::Task<Opened<Service>>(Args...)>;

    DesktopRoute() = default;
    DesktopRoute(QString routeName, Open routeOpen, std::function<Problem()> routeSkip = {})
        : name(std::move(routeName)), skip(std::move(routeSkip)), open(std::move(routeOpen))
    {
    }

    QString name;
    // Why the route is not tried now; none when it is worth a try. Empty: always tried.
    std::function<Problem()> skip;
    Open open;
    // What the route leaves out when it serves ("nur für Programme, …"); empty when it serves in full.
    QString limit;
    // How a later route's log line names this one's refusal ("kein layer-shell"); the name when empty.
    QString refusalLabel;
    // Whether the log line of this route, when it serves, names why the earlier ones did not: a
    // route that stands in for better ones does (the X11 fallbacks, the accessibility bus).
    bool namesRefusals = true;

    // Makes the backend with `make` and opens it with its own `open` member, awaited.
    template <typename Made>
    static std::function<QCoro::Task<Opened<Service>>(Args...)>
    opening(std::function<std::unique_ptr<Made>()> make, std::function<QCoro::Task<Problem>(Made &, Args...)> open)
    {
        return [make = std::move(make), open = std::move(open)](Args... args) {
            return makeAndOpen<Made>(make(), open, std::move(args)...);
        };
    }

private:
    // By value throughout: the frame owns what it awaits, however long the backend takes.
    template <typename Made>
    static QCoro::Task<Opened<Service>> makeAndOpen(std::unique_ptr<Made> made,
                                                    std::function<QCoro::Task<Problem>(Made &, Args...)> open,
                                                    Args... args)
    {
        // Made outside the co_await: GCC 12 destroys temporaries of a co_await expression twice.
        QCoro::Task<Problem> opening = open(*made, std::move(args)...);
        Problem problem = co_await opening;
        if (problem)
            co_return Opened<Service>{nullptr, std::move(problem)};
        co_return Opened<Service>{std::move(made), Problem::none()};
    }
};

// The choice of one need: the first route that served, or none, and why each earlier one did not
// ("name: reason", in the table's order).
template <typename Service>
struct RouteChoice {
    std::unique_ptr<Service> service;
    // The route that serves, as an index into the table; -1 when none does.
    int route = -1;
    QStringList refusals;
    // The same reasons without the routes' names.
    QStringList reasons;
    // The table's owner ended, or wanted another choice, before this one was made.
    bool abandoned = false;

    bool isServed() const { return route >= 0; }
};

namespace DesktopRoutesText {

// "Einfügen: virtuelle Tastatur"; with the refusals, "Hotkey: GNOME-Tastenkürzel (sway-IPC: kein
// sway; …)", inside the name's own parenthesis where it has one: "Vordergrund-Programm:
// Barrierefreiheit (AT-SPI; sway-IPC: kein sway; …)".
QString chosen(const QString &need, const QString &route, const QStringList &refusals);
// "Hotkey: keiner – Dieser Desktop bindet den Hotkey nicht (sway-IPC: kein sway; …)".
QString none(const QString &need, const QString &noneWord, const QString &why, const QStringList &refusals);
// "Dieser Desktop bindet den Hotkey nicht (sway-IPC: kein sway; …)".
QString reason(const QString &why, const QStringList &refusals);

} // namespace DesktopRoutesText

// Tries the routes in their order and takes the first that serves. `goOn` is asked after each
// wait whether the table and its owner still want the choice (the owner may have ended, or asked
// for a new one meanwhile); when not, the choice ends abandoned and the routes are not touched
// again.
template <typename Route, typename... Args>
QCoro::Task<RouteChoice<typename Route::Service>> chooseRoute(const std::vector<Route> &routes,
                                                              std::function<bool()> goOn, Args... args)
{
    RouteChoice<typename Route::Service> choice;
    for (std::size_t index = 0; index < routes.size(); ++index) {
        const auto label = [&] {
            return routes[index].refusalLabel.isEmpty() ? routes[index].name : routes[index].refusalLabel;
        };
        if (routes[index].skip) {
            if (const Problem skipped = routes[index].skip()) {
                choice.refusals << label() + QStringLiteral(": ") + skipped.reason();
                choice.reasons << skipped.reason();
                continue;
            }
        }
        // Made outside the co_await: GCC 12 destroys temporaries of a co_await expression twice.
        QCoro::Task<Opened<typename Route::Service>> opening = routes[index].open(args...);
        auto opened = co_await opening;
        if (!goOn()) {
            choice.abandoned = true;
            co_return choice;
        }
        if (opened.problem) {
            choice.refusals << label() + QStringLiteral(": ") + opened.problem.reason();
            choice.reasons << opened.problem.reason();
            continue;
        }
        choice.service = std::move(opened.service);
        choice.route = int(index);
        co_return choice;
    }
    co_return choice;
}
