#pragma once

#include "base/Clock.h"

namespace kavelo::async {

class Executor;

// The running task as seen from any code it calls, coroutine or plain function. On a thread
// that is not running a task: inTask() is false, isCancelled() false, checkCancellation() does
// nothing, now() reads the process clock and currentExecutor() throws std::logic_error.
bool inTask() noexcept;
bool isCancelled() noexcept;
// Throws CancelledError when the current task is cancelled.
void checkCancellation();
Executor& currentExecutor();
// The current executor's monotonic time.
MonotonicTime now();

} // namespace kavelo::async
