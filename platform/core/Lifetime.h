#pragma once

#include <memory>
#include <utility>

// Lets work that outlives a wait (a posted call, a coroutine after co_await) find out whether
// the object that started it still exists. The object keeps one Lifetime; the work keeps a
// LifetimeToken, a weak reference that is cheap to copy into lambdas and coroutine frames.
class LifetimeToken {
public:
    LifetimeToken() = default;

    bool isAlive() const { return !m_flag.expired(); }
    explicit operator bool() const { return isAlive(); }

    // The callable, made to do nothing once the owner has ended.
    template <typename F>
    auto guarded(F work) const
    {
        return [token = *this, work = std::move(work)](auto &&...args) {
            if (token)
                work(std::forward<decltype(args)>(args)...);
        };
    }

private:
    friend class Lifetime;
    explicit LifetimeToken(const std::shared_ptr<const int> &flag) : m_flag(flag) {}
    std::weak_ptr<const int> m_flag;
};

class Lifetime {
public:
    Lifetime() = default;
    ~Lifetime() = default;
    Lifetime(const Lifetime &) = delete;
    Lifetime &operator=(const Lifetime &) = delete;

    LifetimeToken token() const { return LifetimeToken(m_flag); }

    // Ends the lifetime before the owner's destructor has finished, for owners whose destructor
    // wakes work that must already see them gone.
    void end() { m_flag.reset(); }

private:
    std::shared_ptr<const int> m_flag = std::make_shared<const int>(0);
};
