#pragma once

#include "async/Current.h"
#include "async/Executor.h"
#include "async/JoinHandle.h"
#include "async/Task.h"

#include <memory>
#include <stdexcept>

namespace kavelo::async {

// Starts `task` as a top-level task on `executor`: its first step is posted to the executor's
// queue (nothing of it runs inside spawn). It does not inherit the caller's cancellation and runs
// until it finishes, whether or not anyone keeps its handle. Executor thread only.
template <class T> JoinHandle<T> spawn(Executor& executor, Task<T> task)
{
    if (!task.valid())
        throw std::logic_error("async::spawn: empty task");
    auto state = std::make_shared<detail::JoinState<T>>(executor, std::move(task));
    state->startRunning();
    return JoinHandle<T>(std::move(state));
}

// The same on the current task's executor (std::logic_error outside a task).
template <class T> JoinHandle<T> spawn(Task<T> task)
{
    return spawn(currentExecutor(), std::move(task));
}

} // namespace kavelo::async
