#pragma once

#include "async/Cancellation.h"
#include "async/Executor.h"
#include "async/JoinHandle.h"
#include "async/Spawn.h"
#include "async/Task.h"

#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace kavelo::async {

// Tasks started side by side for one run, cancelled together. Each child is a top-level task on
// the group's executor (see spawn()). A group made inside a task forwards that task's
// cancellation to every child, including children spawned after it; so do cancelAll() and the
// group's destruction, which cancels the children still running: they run on to their next wait
// and end there, and nothing of theirs refers to the group. Executor thread, except cancelAll().
class TaskGroup {
public:
    // Inside a task: on its executor, forwarding its cancellation.
    TaskGroup();
    // Anywhere: on `executor`, with no task to take cancellation from.
    explicit TaskGroup(Executor& executor);
    ~TaskGroup();
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    // Starts a child. In a cancelled group, the child starts cancelled (it still runs, and its
    // first cancellable wait throws CancelledError).
    template <class T> JoinHandle<T> spawn(Task<T> task)
    {
        JoinHandle<T> handle = async::spawn(m_executor, std::move(task));
        add(handle.sharedState());
        return handle;
    }

    // Cancels every child, and every child spawned from now on. Safe from any thread.
    void cancelAll();
    bool isCancelled() const;
    // Children not yet collected by joinAll().
    std::size_t size() const;

    // Waits until every child has finished, including children spawned during the wait, and
    // returns the errors they ended with, in the order they were spawned (empty when all
    // succeeded; a cancelled child contributes its CancelledError). The children are then
    // forgotten: the group can be reused. This wait does not end on cancellation of the waiting
    // task: that cancellation is forwarded to the children, and the wait lasts until they have
    // ended. The group must outlive the wait.
    Task<std::vector<std::exception_ptr>> joinAll();

private:
    void add(std::shared_ptr<detail::TaskContext> child);

    Executor& m_executor;
    mutable std::mutex m_mutex;
    bool m_cancelled = false;
    std::vector<std::shared_ptr<detail::TaskContext>> m_children;
    CancelRegistration m_forward;
};

} // namespace kavelo::async
