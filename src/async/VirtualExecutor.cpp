/*
 * Runs posted work, virtual timers and completions of outside work on whichever thread calls a run
 * function. post() and externalWorkEnded() meet the runner under m_mutex and signal m_arrived. The
 * timer maps are used without the lock. runWhile() repeats step(), which makes one kind of
 * progress per call. The run functions differ only in the time limit and in whether they wait for
 * outside work.
 */
#include "async/VirtualExecutor.h"

#include "async/Current.h"

#include <stdexcept>

namespace kavelo::async {

VirtualExecutor::VirtualExecutor() = default;

VirtualExecutor::~VirtualExecutor()
{
    shutdown();
    // The queue is swapped out under the lock and cleared after it, so destroying the queued work
    // and its captures happens with m_mutex released. m_closed makes later posts drop their work.
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        dropped.swap(m_ready);
    }
    dropped.clear();
    m_timers.clear();
    m_timerTimes.clear();
}

void VirtualExecutor::post(std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_closed) {
            m_ready.push_back(std::move(work));
            m_arrived.notify_all();
            return;
        }
    }
    // Closed: `work` is dropped here, outside the lock.
}

Executor::TimerId VirtualExecutor::scheduleAt(MonotonicTime at, std::function<void()> callback)
{
    // Ids rise from 1. Keying by (time, id) orders timers at one instant by the order they were
    // set, and m_timerTimes lets cancelTimer() rebuild that key from the id alone.
    const TimerId id = m_nextTimer++;
    m_timers.emplace(std::make_pair(at, id), std::move(callback));
    m_timerTimes.emplace(id, at);
    return id;
}

bool VirtualExecutor::cancelTimer(TimerId id)
{
    auto found = m_timerTimes.find(id);
    if (found == m_timerTimes.end())
        return false;
    m_timers.erase(std::make_pair(found->second, id));
    m_timerTimes.erase(found);
    return true;
}

void VirtualExecutor::externalWorkBegan()
{
    std::lock_guard lock(m_mutex);
    ++m_external;
}

void VirtualExecutor::externalWorkEnded(std::function<void()> then)
{
    std::lock_guard lock(m_mutex);
    // Queueing the completion and lowering the count in one locked step means a waiting step()
    // sees the work before it sees zero outstanding.
    if (then && !m_closed)
        m_ready.push_back(std::move(then));
    --m_external;
    m_arrived.notify_all();
}

std::size_t VirtualExecutor::outstandingExternalWork() const
{
    std::lock_guard lock(m_mutex);
    return m_external;
}

VirtualExecutor::Step VirtualExecutor::step(MonotonicTime limit, bool waitForExternal)
{
    std::function<void()> work;
    {
        std::unique_lock lock(m_mutex);
        if (!m_ready.empty()) {
            work = std::move(m_ready.front());
            m_ready.pop_front();
        } else if (!m_timers.empty() && m_timers.begin()->first.first <= m_clock.monotonicNow()) {
            lock.unlock();
            fireDueTimers();
            return Step::Ran;
        } else if (m_external > 0 && waitForExternal) {
            // Wakes when work is queued or the last outside work ends without any. It returns Ran
            // so the loop looks again.
            m_arrived.wait(lock, [&] { return !m_ready.empty() || m_external == 0; });
            return Step::Ran;
        } else if (m_external == 0 && !m_timers.empty() && m_timers.begin()->first.first <= limit) {
            // For example, with limit 5s and the next timer at 3s, the clock moves to 3s and the
            // next step fires it. With the timer at 7s instead, step() returns Idle.
            m_clock.advanceTo(m_timers.begin()->first.first);
            return Step::Ran;
        } else {
            return Step::Idle;
        }
    }
    work();
    return Step::Ran;
}

void VirtualExecutor::fireDueTimers()
{
    // Every timer due now fires before the work it makes ready runs, so that tasks waking at one
    // instant are all ready together, in the order their timers were set. Timers set meanwhile
    // wait for the next round.
    const TimerId newest = m_nextTimer - 1;
    // Ids above newest belong to timers set during this round and are skipped. For example, if
    // timers 1 and 2 are due and timer 1's callback sets timer 3 due now, timer 3 waits for the
    // next step.
    for (;;) {
        auto due = m_timers.begin();
        while (due != m_timers.end() && due->first.first <= m_clock.monotonicNow() && due->first.second > newest)
            ++due;
        if (due == m_timers.end() || due->first.first > m_clock.monotonicNow())
            return;
        // Taken out and erased before the call, so the callback may set or cancel timers freely.
        std::function<void()> callback = std::move(due->second);
        m_timerTimes.erase(due->first.second);
        m_timers.erase(due);
        callback();
    }
}

void VirtualExecutor::runWhile(const std::function<bool()>& condition, MonotonicTime limit, bool waitForExternal)
{
    // Nested runs are refused. Reset clears the flag even when work throws out of the loop.
    if (m_running || inTask())
        throw std::logic_error("async::VirtualExecutor: run called while it is running, or from inside a task");
    m_running = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset { m_running };
    while (condition() && step(limit, waitForExternal) == Step::Ran) { }
}

void VirtualExecutor::runUntilIdle()
{
    runWhile([] { return true; });
}

void VirtualExecutor::runUntil(MonotonicTime until)
{
    runWhile([] { return true; }, until);
    // Leaves the clock at exactly `until` even when the last timer was earlier; advanceTo() never
    // moves it back.
    m_clock.advanceTo(until);
}

void VirtualExecutor::runFor(std::chrono::nanoseconds duration)
{
    runUntil(m_clock.monotonicNow() + duration);
}

void VirtualExecutor::runReady()
{
    // The limit is now and outside work is not awaited, so the clock never moves.
    runWhile([] { return true; }, m_clock.monotonicNow(), false);
}

} // namespace kavelo::async
