#include "app/controllers/Toasts.h"

#include "app/ShownText.h"

#include "async/Async.h"

namespace kavelo::app {

namespace {

// Clears the message of showing number `showing` once its time is up, unless another showed since.
template <class State> async::Task<void> clearAfter(std::weak_ptr<State> weak, std::uint64_t showing)
{
    try {
        co_await async::sleep(Toasts::duration);
    } catch (const async::CancelledError&) {
        co_return;
    }
    auto state = weak.lock();
    if (!state || state->showing != showing || state->text.isEmpty())
        co_return;
    state->text.clear();
    if (state->changed)
        state->changed();
}

} // namespace

Toasts::Toasts(async::Executor& executor, std::function<void()> changed)
    : m_executor(executor)
    , m_state(std::make_shared<State>())
{
    m_state->changed = std::move(changed);
}

Toasts::~Toasts()
{
    if (m_timer)
        m_timer->cancel();
}

void Toasts::show(QString text)
{
    m_state->text = cutForShowing(std::move(text), longest);
    const auto showing = ++m_state->showing;
    if (m_state->changed)
        m_state->changed();
    // The older timer would clear nothing; it ends now instead of at its time.
    if (m_timer)
        m_timer->cancel();
    m_timer = async::spawn(m_executor, clearAfter(std::weak_ptr<State>(m_state), showing));
}

} // namespace kavelo::app
