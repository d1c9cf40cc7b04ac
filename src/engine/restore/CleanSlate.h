#pragma once

#include "async/Task.h"
#include "engine/model/CleanSlateMode.h"
#include "engine/model/Workspace.h"
#include "engine/restore/ItemCallback.h"

namespace kavelo::Restore {

// Hides or quits every running regular application that the workspace does not hold (see
// CleanSlatePolicy for the ones never touched), one after another, and reports each through `add`:
// "Hidden" or "Quit" as notes, a refusal or an application still running 3 s after the quit
// request as a failure. Keep does nothing. Throws only the cancellation error, tested before each
// application, just before acting and at every 0.1 s of a quit wait.
async::Task<void> cleanSlate(Workspace workspace, CleanSlateMode mode, ItemCallback add);

} // namespace kavelo::Restore
