#include "async/QtExecutor.h"

#include "async/Current.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <limits>
#include <stdexcept>

namespace kavelo::async {

namespace {

QEvent::Type wakeEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// The executor's object on its thread: the parent of its timers and the receiver of the wake-up
// events, one for each piece of posted work. Qt hands it events of user types through
// customEvent(), and the executor's wake-ups are the only ones it is sent; the event itself is not
// read here, since it was made on the posting thread and only the queue's lock, taken by `wake`,
// orders that before this thread.
class Context final : public QObject {
public:
    explicit Context(std::function<void()> wake)
        : m_wake(std::move(wake))
    {
    }

protected:
    void customEvent(QEvent* /*wake-up*/) override { m_wake(); }

private:
    std::function<void()> m_wake;
};

} // namespace

QtExecutor::QtExecutor(Clock& clock)
    : m_clock(clock)
    , m_context(std::make_unique<Context>([this] { runNextPosted(); }))
{
}

QtExecutor::~QtExecutor()
{
    shutdown();
    // Deleting the context object discards its wake-up events and its timers; the work still
    // queued is dropped here, on this thread.
    m_context.reset();
    m_timers.clear();
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(m_postedMutex);
        dropped.swap(m_posted);
    }
}

// The work goes into the executor's own queue, not into a queued invocation: Qt destroys a queued
// functor on whichever thread lets go of it last, which may be the posting one, after the work
// has run here. The event is made before the queue's lock is taken, so that its allocation is
// ordered before the executor's thread takes the lock and Qt then frees the event.
void QtExecutor::post(std::function<void()> work)
{
    auto* wake = new QEvent(wakeEventType());
    {
        std::lock_guard lock(m_postedMutex);
        m_posted.push_back(std::move(work));
    }
    QCoreApplication::postEvent(m_context.get(), wake);
}

// One wake-up event runs the oldest piece of work: events and work are both first in, first out,
// so the work keeps its place among the thread's other events, also in a nested event loop.
void QtExecutor::runNextPosted()
{
    std::function<void()> work;
    {
        std::lock_guard lock(m_postedMutex);
        if (m_posted.empty())
            return;
        work = std::move(m_posted.front());
        m_posted.pop_front();
    }
    work();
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
