/*
 * Wraps the platform's callback-based open requests as awaitable tasks. Each call makes a one-shot
 * answer and passes the platform a completion handler that resolves it. The call then waits for
 * that answer, whether or not the task is cancelled.
 */
#include "engine/restore/PlatformOpen.h"

#include "async/OneShot.h"
#include "platform/Platform.h"

namespace kavelo::PlatformOpen {

namespace {

// The completion handler resolves the answer once; the platform calls it on the executor's thread.
platform::OpenCompletionHandler handlerFor(const async::OneShot<platform::OpenResult>& answer)
{
    return [answer](platform::OpenResult result) { answer.set(std::move(result)); };
}

} // namespace

async::Task<platform::OpenResult> openApplication(Url applicationURL, platform::OpenConfiguration configuration)
{
    async::OneShot<platform::OpenResult> answer;
    // The request is issued before the await, so the handler can resolve the answer while the task
    // waits on it.
    platform::current().launching().openApplication(applicationURL, configuration, handlerFor(answer));
    co_return co_await answer.ignoringCancellation();
}

async::Task<platform::OpenResult> openURLs(
    std::vector<Url> urls, Url applicationURL, platform::OpenConfiguration configuration)
{
    async::OneShot<platform::OpenResult> answer;
    platform::current().launching().openURLs(urls, applicationURL, configuration, handlerFor(answer));
    co_return co_await answer.ignoringCancellation();
}

} // namespace kavelo::PlatformOpen
