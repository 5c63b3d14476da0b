#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Change streams for observable objects. Everything here lives on the main thread.
//
// A subscriber of a Published<T> gets the current value at once, then every assigned value — also
// one equal to the old value — synchronously inside the assignment. Dropping the Subscription ends
// the subscription; it may be dropped from inside a callback, and may outlive the publisher.

class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    Subscription(Subscription &&other) noexcept : m_cancel(std::exchange(other.m_cancel, {})) {}
    Subscription &operator=(Subscription &&other) noexcept
    {
        if (this != &other) {
            cancel();
            m_cancel = std::exchange(other.m_cancel, {});
        }
        return *this;
    }
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;
    ~Subscription() { cancel(); }

    void cancel()
    {
        if (auto cancel = std::exchange(m_cancel, {}))
            cancel();
    }

private:
    std::function<void()> m_cancel;
};

namespace detail {

template <typename... Args>
class SubscriberList {
public:
    using Callback = std::function<void(Args...)>;

    Subscription add(Callback callback)
    {
        auto entry = std::make_shared<Callback>(std::move(callback));
        m_state->entries.push_back(entry);
        std::weak_ptr<State> weakState = m_state;
        std::weak_ptr<Callback> weakEntry = entry;
        return Subscription([weakState, weakEntry] {
            auto state = weakState.lock();
            auto target = weakEntry.lock();
            if (!state || !target)
                return;
            std::erase_if(state->entries, [&](const auto &e) { return e == target; });
        });
    }

    template <typename... CallArgs>
    void call(CallArgs &&...args) const
    {
        // A copy, so callbacks may subscribe or unsubscribe while we deliver.
        const auto entries = m_state->entries;
        for (const auto &entry : entries) {
            if (std::find(m_state->entries.begin(), m_state->entries.end(), entry) != m_state->entries.end())
                (*entry)(args...);
        }
    }

    bool empty() const { return m_state->entries.empty(); }

private:
    struct State {
        std::vector<std::shared_ptr<Callback>> entries;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace detail

// The "will change" signal of an observable object: fired before any of its published
// properties takes a new value.
class ChangeSignal {
public:
    Subscription subscribe(std::function<void()> callback) { return m_subscribers.add(std::move(callback)); }
    void fire() const { m_subscribers.call(); }

private:
    detail::SubscriberList<> m_subscribers;
};

// An event with any number of listeners, each holding its own Subscription, so a second listener
// never replaces the first.
template <typename... Args>
class Event {
public:
    Subscription subscribe(std::function<void(Args...)> callback) { return m_subscribers.add(std::move(callback)); }
    void fire(Args... args) const { m_subscribers.call(args...); }

private:
    detail::SubscriberList<Args...> m_subscribers;
};

template <typename T>
class Published {
public:
    explicit Published(T initial = T{}, const ChangeSignal *owner = nullptr)
        : m_value(std::move(initial)), m_owner(owner)
    {
    }
    Published(const Published &) = delete;
    Published &operator=(const Published &) = delete;

    const T &get() const { return m_value; }
    const T &operator()() const { return m_value; }

    void set(T value)
    {
        if (m_owner)
            m_owner->fire();
        m_value = std::move(value);
        m_subscribers.call(m_value);
    }
    Published &operator=(T value)
    {
        set(std::move(value));
        return *this;
    }

    // Delivers the current value at once, then every later assignment.
    Subscription subscribe(std::function<void(const T &)> callback)
    {
        callback(m_value);
        return m_subscribers.add(std::move(callback));
    }

    // Only later assignments, without the current value.
    Subscription subscribeToChanges(std::function<void(const T &)> callback)
    {
        return m_subscribers.add(std::move(callback));
    }

private:
    T m_value;
    const ChangeSignal *m_owner = nullptr;
    detail::SubscriberList<const T &> m_subscribers;
};
