#pragma once

#include "engine/adapters/AdapterCaptureResult.h"
#include "engine/model/AppContext.h"
#include "engine/model/WindowSnapshot.h"
#include "engine/windows/LiveWindow.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Folds what an integration read for one application (browser tabs, file-manager folders, which
// windows are private) into the application's captured windows. Pure.
namespace kavelo::IntegrationMerge {

// One application as the capture has read it so far.
struct Application {
    std::string bundleIdentifier;
    std::string name; // begins the application's notes
    std::vector<WindowSnapshot> windows; // as captured, with unreadable frames already left out
    std::vector<LiveWindow> live; // the live windows the snapshots were made from
};

// What the merge leaves of the application.
struct Merged {
    std::vector<WindowSnapshot> windows;
    std::optional<AppContext> context;
    std::vector<std::string> notes; // for the snapshot's notes, in order

    friend bool operator==(const Merged&, const Merged&) = default;
};

// Leaves out the windows the integration excludes, those paired with a script window that may be
// private (all but those paired with normal ones when such a script window cannot be paired) and
// those outside `includedWindowIDs`; relinks the context windows to window indices (Safari by
// window-server number, script-numbered context through the pairing, unpaired ones to none);
// removes the addresses on `excludedDomains`; and, when privacy could not be verified, keeps the
// windows without titles or documents and drops the context. The notes: windows left out because
// they could not be told apart from private ones, the integration's own notes, its failure, and
// the unverified privacy, in that order.
Merged apply(Application application, const AdapterCaptureResult& result,
    const std::set<std::string, std::less<>>& excludedDomains);

} // namespace kavelo::IntegrationMerge
