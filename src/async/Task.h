#pragma once

#include <coroutine>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace kavelo::async {

template <class T = void> class Task;

namespace detail {

class TaskContext;
template <class T> class JoinState;

// Called when the top frame of a spawned task has finished; defined with TaskContext.
void rootFinished(TaskContext* context) noexcept;

// The frame to run next on this thread. Starting an awaited task and returning to its awaiter
// go through this slot rather than through nested resume() calls: TaskContext::resume() runs the
// frames handed over in a loop. This is symmetric transfer done by hand, so that the stack stays
// flat in every build (GCC turns the language's symmetric transfer into a tail call only in
// optimised builds without sanitizers).
inline thread_local std::coroutine_handle<> t_handOff;

inline void handOff(std::coroutine_handle<> next) noexcept
{
    t_handOff = next;
}

// What every task frame keeps besides its result: who awaits it and the error it ended with.
struct PromiseBase {
    std::coroutine_handle<> continuation;
    TaskContext* root = nullptr; // set when this frame is the top of a spawned task
    std::exception_ptr error;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <class Promise> void await_suspend(std::coroutine_handle<Promise> handle) noexcept
        {
            PromiseBase& promise = handle.promise();
            if (promise.continuation)
                handOff(promise.continuation); // back to the awaiter
            else if (TaskContext* context = promise.root)
                rootFinished(context); // destroys this frame; touch nothing of it afterwards
        }
        void await_resume() const noexcept { }
    };

    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void unhandled_exception() noexcept { error = std::current_exception(); }
};

template <class T> struct Promise : PromiseBase {
    std::optional<T> value;

    Task<T> get_return_object() noexcept;
    void return_value(T result) { value.emplace(std::move(result)); }
    T take()
    {
        if (error)
            std::rethrow_exception(error);
        return std::move(*value);
    }
};

template <> struct Promise<void> : PromiseBase {
    Task<void> get_return_object() noexcept;
    void return_void() const noexcept { }
    void take() const
    {
        if (error)
            std::rethrow_exception(error);
    }
};

} // namespace detail

// A lazy coroutine: its body starts when it is awaited (co_await std::move(task) or
// co_await makeTask()) or spawned, and runs in the awaiting task, so that cancellation and the
// current executor are the awaiter's. The awaiter gets the value, or the exception the body
// threw. Awaiting transfers control without growing the stack, so long chains and long loops of
// tasks that finish without waiting are safe. Move-only; destroying a Task destroys its frame
// and, with it, the frames it awaits. Parameters are kept in the frame only when taken by value.
template <class T> class [[nodiscard]] Task {
public:
    using promise_type = detail::Promise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() noexcept = default;
    Task(Task&& other) noexcept
        : m_handle(std::exchange(other.m_handle, {}))
    {
    }
    Task& operator=(Task&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    bool valid() const noexcept { return static_cast<bool>(m_handle); }

    class Awaiter {
    public:
        explicit Awaiter(Handle handle) noexcept
            : m_handle(handle)
        {
        }
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> awaiting) noexcept
        {
            m_handle.promise().continuation = awaiting;
            detail::handOff(m_handle);
        }
        T await_resume() { return m_handle.promise().take(); }

    private:
        Handle m_handle;
    };

    Awaiter operator co_await() &&
    {
        if (!m_handle || m_handle.done() || m_handle.promise().continuation)
            throw std::logic_error("async::Task awaited while empty, finished or already awaited");
        return Awaiter(m_handle);
    }

private:
    friend struct detail::Promise<T>;
    template <class> friend class detail::JoinState;

    explicit Task(Handle handle) noexcept
        : m_handle(handle)
    {
    }
    void reset() noexcept
    {
        if (m_handle)
            std::exchange(m_handle, {}).destroy();
    }

    Handle m_handle;
};

namespace detail {

template <class T> Task<T> Promise<T>::get_return_object() noexcept
{
    return Task<T>(Task<T>::Handle::from_promise(*this));
}

inline Task<void> Promise<void>::get_return_object() noexcept
{
    return Task<void>(Task<void>::Handle::from_promise(*this));
}

} // namespace detail

} // namespace kavelo::async
