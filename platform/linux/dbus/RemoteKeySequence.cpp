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

Problem send(const std::vector<RemoteKeyEvent> &events, const std::function<Problem(const RemoteKeyEvent &)> &post)
{
    std::vector<RemoteKey> down;
    Problem failedRelease;
    for (const RemoteKeyEvent &event : events) {
        const auto held = std::find(down.begin(), down.end(), event.key);
        if (!event.pressed) {
            if (held == down.end())
                continue;
            down.erase(held);
            // A release that failed still lets the other keys go.
            if (Problem problem = post(event); problem && !failedRelease)
                failedRelease = std::move(problem);
            continue;
        }
        if (Problem problem = post(event)) {
            for (auto key = down.rbegin(); key != down.rend(); ++key)
                (void)post({*key, false});
            return problem;
        }
        down.push_back(event.key);
    }
    return failedRelease;
}

} // namespace RemoteKeySequence
