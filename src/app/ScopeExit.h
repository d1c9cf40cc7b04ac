#pragma once

#include <utility>

namespace kavelo::app {

// Runs a function when the scope ends, however it ends (also when a task's frame is torn down).
template <class F> class ScopeExit {
public:
    explicit ScopeExit(F f)
        : m_f(std::move(f))
    {
    }
    ~ScopeExit() { m_f(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F m_f;
};

} // namespace kavelo::app
