/*
 * Drives a true/false state to a target using reads, requests and pauses supplied by the caller. A
 * first loop waits out undetermined readings and requests the target once if the first known
 * reading differs. A second loop pauses, reads, and counts consecutive matching and differing
 * readings. It succeeds on a run of matches and requests the target again after repeated misses,
 * bounded by the deadline and a request cap.
 */
#include "engine/windows/FullscreenTransition.h"

#include "async/Async.h"
#include "engine/windows/Deadline.h"

#include <chrono>

namespace kavelo::FullscreenTransition {

namespace {

constexpr int stableReadings = 3;
constexpr int differingBeforeRetry = 3;
constexpr int mostRequests = 3;

} // namespace

async::Task<void> defaultPause()
{
    co_await async::sleep(std::chrono::milliseconds(100));
}

async::Task<bool> apply(bool to, std::chrono::milliseconds timeout, std::chrono::milliseconds retryDelay, Read read,
    Request request, Pause pause)
{
    async::checkCancellation();
    const auto deadline = Deadline::after(timeout);

    int requests = 0;
    for (;;) {
        const auto state = read();
        // Undetermined readings before the first known one only wait, until the deadline, and make
        // no request.
        if (!state) {
            if (Deadline::passed(deadline))
                co_return false;
            async::checkCancellation();
            auto paused = pause();
            co_await std::move(paused);
            continue;
        }
        if (*state != to) {
            if (!request())
                co_return false;
            // When the state already equals the target, requests stays 0, and the retry condition
            // below (requests >= 1) then never fires.
            requests = 1;
        }
        break;
    }
    auto nextRequest = Deadline::after(retryDelay);

    async::checkCancellation();
    auto state = read();
    // This reading opens the run. Example with to = true: this read gives matching 1, the next
    // matching read raises it to 2, and the one after meets matching >= 2 and returns true, so
    // three readings in all.
    int matching = state == to ? 1 : 0;
    int differing = state && *state != to ? 1 : 0;
    for (;;) {
        auto paused = pause();
        co_await std::move(paused);
        // Past the deadline, a run of readings in the target state already under way is still
        // finished (at most two readings more: a busy machine can make each reading take long),
        // but nothing else is waited for.
        const bool late = Deadline::passed(deadline);
        // Past the deadline with no matching run under way, nothing more is waited for.
        if (late && matching == 0)
            co_return false;
        async::checkCancellation();
        state = read();
        if (!state) {
            if (late)
                co_return false;
            matching = 0;
            differing = 0;
        } else if (*state == to) {
            if (matching >= stableReadings - 1)
                co_return true;
            ++matching;
            differing = 0;
        } else {
            if (late)
                co_return false;
            ++differing;
            matching = 0;
            // Example: after one request, three differing readings in a row and retryDelay elapsed
            // lead to a second request. The cap of three allows at most two such retries.
            if (differing >= differingBeforeRetry && requests >= 1 && requests < mostRequests
                && Deadline::passed(nextRequest)) {
                if (!request())
                    co_return false;
                ++requests;
                nextRequest = Deadline::after(retryDelay);
                differing = 0;
            }
        }
    }
}

} // namespace kavelo::FullscreenTransition
