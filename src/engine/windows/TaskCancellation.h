#pragma once

namespace kavelo::windows {

// Whether the task that runs the calling code has been cancelled. Synchronous window-system
// operations that run long (the search for windows on other desktops) check it between steps.
bool isTaskCancelled();

} // namespace kavelo::windows
