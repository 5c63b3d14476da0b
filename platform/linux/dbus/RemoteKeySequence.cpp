#include "platform/linux/dbus/RemoteKeySequence.h"

#include <algorithm>

namespace RemoteKeySequence {

std::vector<RemoteKeyEvent> paste(KeyPoster::PasteKeys keys)
{
    std::vector<RemoteKey> chord{RemoteKey::control()};
    if (keys == KeyPoster::PasteKeys::controlShiftV)
        chord.push_back(RemoteKey::shift());
    chord.push_back(RemoteKey::v());
    std::vector<RemoteKeyEvent> events;
    for (const RemoteKey &key : chord)
        events.push_back({key, true});
    for (auto key = chord.rbegin(); key != chord.rend(); ++key)
        events.push_back({*key, false});
    return events;
}

QCoro::Task<Sent> send(std::vector<RemoteKeyEvent> events, PostKey post)
{
    Sent sent;
    std::vector<RemoteKey> down;
    Problem failedRelease;
    for (const RemoteKeyEvent &event : events) {
        const auto held = std::find(down.begin(), down.end(), event.key);
        if (!event.pressed) {
            if (held == down.end())
                continue;
            down.erase(held);
            // A release that failed still lets the other keys go.
            QCoro::Task<Problem> releasing = post(event);
            if (Problem problem = co_await releasing; problem) {
                if (!failedRelease)
                    failedRelease = std::move(problem);
            } else {
                ++sent.accepted;
            }
            continue;
        }
        QCoro::Task<Problem> pressing = post(event);
        if (Problem problem = co_await pressing) {
            for (auto key = down.rbegin(); key != down.rend(); ++key) {
                QCoro::Task<Problem> letGo = post({*key, false});
                sent.accepted += (co_await letGo) ? 0 : 1;
            }
            sent.problem = std::move(problem);
            co_return sent;
        }
        ++sent.accepted;
        down.push_back(event.key);
    }
    sent.problem = std::move(failedRelease);
    co_return sent;
}

} // namespace RemoteKeySequence
