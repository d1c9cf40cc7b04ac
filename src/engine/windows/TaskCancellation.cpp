/*
 * Answers whether the running task was cancelled; here always false.
 */
#include "engine/windows/TaskCancellation.h"

namespace kavelo::windows {

bool isTaskCancelled() { return false; }

} // namespace kavelo::windows
