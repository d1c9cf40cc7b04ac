#include "engine/restore/PlatformOpen.h"

#include "async/Suspension.h"
#include "platform/Platform.h"

#include <coroutine>
#include <memory>
#include <optional>

namespace kavelo::PlatformOpen {

namespace {

// The answer of one request, shared by the completion handler and the waiting task (executor
// thread only, as the handler is called there).
struct Answer {
    std::optional<platform::OpenResult> result;
    async::detail::Suspension* waiter = nullptr;

    void deliver(platform::OpenResult answer)
    {
        if (result)
            return;
        result = std::move(answer);
        if (auto* woken = waiter) {
            waiter = nullptr;
            woken->wake();
        }
    }
};

// Waits for the answer without regard to the task's cancellation.
class AnswerAwaiter {
public:
    explicit AnswerAwaiter(std::shared_ptr<Answer> answer)
        : m_answer(std::move(answer))
    {
    }
    ~AnswerAwaiter()
    {
        if (m_answer->waiter == &m_suspension)
            m_answer->waiter = nullptr;
    }
    AnswerAwaiter(const AnswerAwaiter&) = delete;
    AnswerAwaiter& operator=(const AnswerAwaiter&) = delete;

    bool await_ready()
    {
        m_suspension.enter(false);
        return m_answer->result.has_value();
    }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_suspension.suspend(handle);
        m_answer->waiter = &m_suspension;
    }
    platform::OpenResult await_resume()
    {
        m_suspension.leave();
        return *m_answer->result;
    }

private:
    std::shared_ptr<Answer> m_answer;
    async::detail::Suspension m_suspension;
};

platform::OpenCompletionHandler handlerFor(const std::shared_ptr<Answer>& answer)
{
    return [answer](platform::OpenResult result) { answer->deliver(std::move(result)); };
}

} // namespace

async::Task<platform::OpenResult> openApplication(Url applicationURL, platform::OpenConfiguration configuration)
{
    auto answer = std::make_shared<Answer>();
    platform::current().launching().openApplication(applicationURL, configuration, handlerFor(answer));
    co_return co_await AnswerAwaiter(answer);
}

async::Task<platform::OpenResult> openURLs(
    std::vector<Url> urls, Url applicationURL, platform::OpenConfiguration configuration)
{
    auto answer = std::make_shared<Answer>();
    platform::current().launching().openURLs(urls, applicationURL, configuration, handlerFor(answer));
    co_return co_await AnswerAwaiter(answer);
}

} // namespace kavelo::PlatformOpen
