#pragma once

#include "async/Task.h"
#include "engine/adapters/ContextAdapter.h"
#include "engine/model/Workspace.h"
#include "engine/restore/ItemCallback.h"
#include "engine/restore/RestoreOptions.h"
#include "engine/restore/RestoreReport.h"

#include <vector>

// Bringing a stored workspace back, from the permission check to the report.
namespace kavelo::Restore {

// Restores `workspace`: checks the accessibility permission, folds native tabs, lets the clean
// slate act, prepares the saved desktops, then launches, prepares and places every saved
// application. Launching, waiting for windows and preparation run for all applications at once;
// placement runs one application at a time, in the order in which they become ready.
//
// Every item goes into the report and, at the same moment, to `onItem` (main thread,
// synchronously). Never throws: cancellation of the calling task gives a report with `cancelled`
// set, any other error an item for the program with "Restore stopped unexpectedly: ". When the run
// returns early, the application tasks still under way are cancelled; items they make while they
// wind down reach `onItem` only, and neither they nor `onItem` refer to anything of the finished
// run. An application named twice in the workspace is restored once, with the windows of both
// entries.
async::Task<RestoreReport> run(Workspace workspace, Options options, ItemCallback onItem);

// The same with the integrations taken from `adapters` (in that order) instead of the registry.
async::Task<RestoreReport> run(
    Workspace workspace, Options options, ItemCallback onItem, std::vector<const ContextAdapter*> adapters);

// The applications of a snapshot with each bundle identifier once, in the order first met: a later
// entry's windows join the first entry's, whose context stands (or the first context found).
std::vector<ApplicationSnapshot> distinctApplications(std::vector<ApplicationSnapshot> applications);

// The text of the item for a run stopped by an unexpected error.
inline constexpr const char* unexpectedErrorPrefix = "Restore stopped unexpectedly: ";

} // namespace kavelo::Restore
