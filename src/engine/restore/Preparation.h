#pragma once

#include "async/Task.h"
#include "engine/adapters/ContextAdapter.h"
#include "engine/model/ApplicationSnapshot.h"
#include "engine/restore/ItemCallback.h"
#include "engine/restore/RestoreOptions.h"
#include "engine/restore/RestoreReport.h"
#include "engine/windows/LiveWindow.h"

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

// Giving a running application back what a plain launch does not: its integration context
// (tabs, folders) and its documents.
namespace kavelo::Restore {

// What preparation hands on to placement.
struct PreparedApplication {
    ApplicationSnapshot application; // as given
    std::int32_t pid = 0; // as given
    std::vector<LiveWindow> live; // the last reading of the application's windows
    std::vector<RestoreReport::Item> items; // this application's items, not yet reported
    // The document keys of the saved documents that have an item of their own: refused (see
    // refusal), not opened or not shown in time. The saved windows that showed them have no window
    // to stand for them, and are not matched with another (an untitled window would be moved into
    // the document's place and reported as put back).
    std::set<std::string> reportedDocuments;
};

// What reopening documents leaves.
struct ReopenedDocuments {
    std::vector<LiveWindow> live; // the last reading of the windows
    // Document keys of the documents refused, not opened or not shown in time, each reported once.
    std::set<std::string> reported;
};

// Restores the saved context through the first enabled integration of `adapters` that serves the
// application, reopens the saved documents, and, for an application whose native tabs are folded,
// notes how many saved tab locations are shown again. Items are returned, not reported. Reads the
// windows with hidden-window recovery. Throws only the cancellation error (tested after each
// integration call and at every sleep); the items made so far go with it.
async::Task<PreparedApplication> prepare(
    ApplicationSnapshot application, std::int32_t pid, Options options, std::vector<const ContextAdapter*> adapters);

// The same with the registered integrations (Adapters::all()).
async::Task<PreparedApplication> prepare(ApplicationSnapshot application, std::int32_t pid, Options options);

// Opens the saved documents that no window shows yet, all in one request to the running
// application, without activating it, and waits (polling every 0.15 s, for at most the smaller of
// 5 s and `timeout`) for windows that show them. Only existing documents are requested, each once,
// and never anything that would run or install (see refusal): each refused document is a
// `skipped` item with the reason. Reports through `add`; returns the last reading of the windows
// (`live` when it read none) and the documents reported. Throws only the cancellation error.
async::Task<ReopenedDocuments> reopenDocuments(ApplicationSnapshot application, std::int32_t pid,
    std::vector<LiveWindow> live, std::chrono::milliseconds timeout, ItemCallback add);

// The note on saved native tabs: "<available> of <saved> tab locations available; " and "folder
// locations only" for the file manager, "terminal sessions cannot be restored" otherwise.
std::string tabNote(std::int64_t available, std::int64_t saved, std::string_view bundleIdentifier);

} // namespace kavelo::Restore
