#include "async/QtExecutor.h"

#include "async/Current.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <limits>
#include <stdexcept>

namespace kavelo::async {

QtExecutor::QtExecutor(Clock& clock)
    : m_clock(clock)
    , m_context(std::make_unique<QObject>())
{
}

QtExecutor::~QtExecutor()
{
    shutdown();
    // Deleting the context object discards its queued invocations and its timers.
    m_context.reset();
    m_timers.clear();
}

void QtExecutor::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(
        m_context.get(), [work = std::move(work)] { work(); }, Qt::QueuedConnection);
}

Executor::TimerId QtExecutor::scheduleAt(MonotonicTime at, std::function<void()> callback)
{
    const TimerId id = m_nextTimer++;
    auto* timer = new QTimer(m_context.get());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    m_timers.emplace(id, Timer { timer, at, std::move(callback) });
    QObject::connect(timer, &QTimer::timeout, m_context.get(), [this, id] {
        auto found = m_timers.find(id);
        if (found == m_timers.end())
            return;
        if (m_clock.monotonicNow() < found->second.at) { // never early: wait for the rest
            arm(found->second.timer, found->second.at);
            return;
        }
        std::function<void()> callback = std::move(found->second.callback);
        found->second.timer->deleteLater();
        m_timers.erase(found);
        callback();
    });
    arm(timer, at);
    return id;
}

void QtExecutor::arm(QTimer* timer, MonotonicTime at)
{
    using namespace std::chrono;
    const auto remaining = ceil<milliseconds>(std::max(at - m_clock.monotonicNow(), nanoseconds::zero()));
    const auto longest = milliseconds(std::numeric_limits<int>::max());
    timer->start(static_cast<int>(std::min(remaining, longest).count()));
}

bool QtExecutor::cancelTimer(TimerId id)
{
    auto found = m_timers.find(id);
    if (found == m_timers.end())
        return false;
    delete found->second.timer;
    m_timers.erase(found);
    return true;
}

void QtExecutor::externalWorkBegan()
{
    ++m_external;
}

void QtExecutor::externalWorkEnded(std::function<void()> then)
{
    --m_external; // first, so that the count is right by the time `then` runs
    if (then)
        post(std::move(then));
}

void QtExecutor::processEventsUntil(const std::function<bool()>& done)
{
    if (inTask())
        throw std::logic_error("async::QtExecutor::run called from inside a task");
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace kavelo::async
