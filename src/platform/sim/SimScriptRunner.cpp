/*
 * Runs a script against the simulated script host on the executor's clock: cancellation is checked
 * before the host sees the script, then the task sleeps the application's reply time and reads the
 * host's outcome as a reply, or sleeps to the time-out and throws when the reply would come later
 * or never.
 */
#include "platform/sim/SimScriptRunner.h"

#include "async/Current.h"
#include "async/Sleep.h"
#include "platform/sim/SimScriptHost.h"

namespace kavelo::sim {

SimScriptRunner::SimScriptRunner(SimScriptHost& host)
    : m_host(&host)
{
}

async::Task<platform::script::Reply> SimScriptRunner::run(std::string script, platform::script::Seconds timeout)
{
    async::checkCancellation();
    ScriptRun started = m_host->begin(std::move(script));
    // A year serves as the limit for a huge time-out; one that is not positive gives a limit of
    // zero, and the ceiling keeps a fractional time-out from ending early.
    std::chrono::nanoseconds limit = std::chrono::hours(24 * 365);
    if (!(timeout.count() > 0))
        limit = std::chrono::nanoseconds::zero();
    else if (timeout < limit)
        limit = std::chrono::ceil<std::chrono::nanoseconds>(timeout);
    if (!started.duration || *started.duration > limit) {
        co_await async::sleep(limit);
        throw platform::script::Failure(std::string(platform::script::timedOutDescription));
    }
    co_await async::sleep(*started.duration);
    const ScriptOutcome outcome = started.finish();
    co_return platform::script::interpret(outcome.status, outcome.output, outcome.errorOutput);
}

} // namespace kavelo::sim
