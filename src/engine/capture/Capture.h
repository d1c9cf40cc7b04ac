#pragma once

#include "async/Task.h"
#include "base/Version.h"
#include "engine/adapters/ContextAdapter.h"
#include "engine/model/WorkspaceSnapshot.h"

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Reads everything that is open into one snapshot: the displays, the desktops of every display,
// every running regular application with its windows, and the context that an enabled
// integration reads for the applications it serves. It never fails: what cannot be read is left
// out, and what the user should know becomes a note.
namespace kavelo::Capture {

// The program's own bundle identifier, never captured.
inline constexpr std::string_view programBundleIdentifier = kBundleIdentifier;

struct Options {
    std::set<std::string, std::less<>> excludedBundleIdentifiers; // never captured
    std::set<std::string, std::less<>> excludedDomains; // their addresses leave the context
    std::set<std::string, std::less<>> enabledAdapters; // integrations that may run; none by default
    bool recoverHidden = true; // also read the windows on other desktops
};

// Password managers and the system's credential prompts, never captured whatever the options say.
const std::set<std::string, std::less<>>& alwaysExcluded();

// Runs on the calling task's executor and suspends only to give other work a turn before each
// application and while an integration runs. Does not observe cancellation: a cancelled
// integration gives its own failure text, which becomes a note.
//
// Every number in the snapshot is finite: a display or a window whose frame or scale is not is
// left out, with a note. Integration context numbered in a scripting order is paired with real
// windows (ScriptWindow); context that cannot be paired keeps no window index, so the exclusion
// filter fails safe.
async::Task<WorkspaceSnapshot> snapshot(Options options);

// The same with the integrations taken from `adapters` (in that order) instead of the registry.
async::Task<WorkspaceSnapshot> snapshot(Options options, std::vector<const ContextAdapter*> adapters);

} // namespace kavelo::Capture
