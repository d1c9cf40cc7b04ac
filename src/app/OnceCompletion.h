#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace kavelo::app {

// A completion handed to the program by a port (such as "done" of a sleep notice) that must be
// called exactly once: the first call() runs it, later ones do nothing, and when the last copy is
// destroyed without a call (a task cancelled or torn down on the way) it runs then.
class OnceCompletion {
public:
    OnceCompletion() = default;
    explicit OnceCompletion(std::function<void()> completion)
        : m_state(std::make_shared<State>(std::move(completion)))
    {
    }

    void call() const
    {
        if (m_state)
            m_state->run();
    }

private:
    struct State {
        explicit State(std::function<void()> f)
            : completion(std::move(f))
        {
        }
        ~State() { run(); }
        State(const State&) = delete;
        State& operator=(const State&) = delete;
        void run()
        {
            if (auto f = std::exchange(completion, nullptr))
                f();
        }
        std::function<void()> completion;
    };
    std::shared_ptr<State> m_state;
};

} // namespace kavelo::app
