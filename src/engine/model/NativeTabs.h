#pragma once

#include "base/Url.h"
#include "engine/model/ApplicationSnapshot.h"
#include "engine/model/WindowSnapshot.h"

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Folds the windows of applications that show each native tab as a window of its own into one
// window carrying the list of its tabs, and rewrites the application's integration context to
// point at the folded windows. Pure functions; nothing fails; folding twice changes nothing.
//
// Look-alikes: windows with an exactly equal frame, equal full-screen and minimized state, and
// equal (or both absent) display identifier and subrole. Tab siblings: look-alikes whose desktops
// are also equal (or both absent). Titles, documents, normalized frames, indices and tabs never
// take part.
namespace kavelo::NativeTabs {

// The bundle identifiers of the applications whose windows are folded (exact comparison).
const std::set<std::string, std::less<>>& applications();
bool isNativeTabApplication(std::string_view bundleIdentifier);

// The application with its windows folded and its context remapped onto the folded windows and
// merged per source window; unchanged when it is not a native-tab application.
ApplicationSnapshot collapse(ApplicationSnapshot application);

// The folded list: each window either joins the first earlier window that is its tab sibling (as
// a tab) or stays a window of its own. Unchanged when `bundleIdentifier` is not a native-tab
// application. A window without desktop first takes the one desktop its look-alikes agree on.
std::vector<WindowSnapshot> collapse(std::vector<WindowSnapshot> windows, std::string_view bundleIdentifier);

// For each window in order: the documents of its tabs, then its own document. Nothing is removed
// as a duplicate.
std::vector<Url> documents(const std::vector<WindowSnapshot>& windows);

// Gives each window without desktop the desktop of its look-alikes when exactly one distinct
// desktop is found among them (read from the input list only). Nothing else changes.
std::vector<WindowSnapshot> inheritingUnambiguousDesktop(const std::vector<WindowSnapshot>& windows);

} // namespace kavelo::NativeTabs
