#pragma once

#include "engine/capture/CaptureFilter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavelo {
struct ApplicationSnapshot;
struct WorkspaceSnapshot;
} // namespace kavelo

// The rows of the capture review: one group per captured application with a checkbox for the
// application, each of its windows and each of its context addresses. Every checkbox shows
// whether its thing will be in the saved workspace, decided by the same rules as the capture
// filter that saves it: a box is ticked exactly when the filter keeps its thing, and a thing the
// filter drops because of another box (its application, its window, a window of an application
// whose context cannot be split by window) is shown unticked and disabled. The draft's own entry
// of a disabled box is kept, so ticking the other box again brings it back as it was.
namespace kavelo::ui::ReviewRows {

// What the person unticked (the draft's three sets).
struct Exclusions {
    CaptureFilter::KeySet applications;
    CaptureFilter::KeySet windows;
    CaptureFilter::KeySet contextURLs;
};

struct WindowRow {
    std::int64_t index = 0;
    std::string key; // its exclusion key
    std::string label; // the window's title, "Full screen" or "Untitled", with its native tabs
    std::string document; // the document's last path component, or empty
    std::string desktop; // "Desktop N" (counted from 1), or empty
    bool fullscreen = false;
    bool ticked = true;
    bool enabled = true;
};

struct AddressRow {
    std::string key; // its exclusion key
    std::string text; // a file's path with the home folder written "~", else the whole address
    std::string symbol; // "folder" for a file address, else "link"
    bool ticked = true;
    bool enabled = true;
};

struct ApplicationRow {
    std::string bundleIdentifier;
    std::string name;
    std::string detail; // the application's detail line
    std::string applicationURL; // its location, or empty
    bool ticked = true;
    std::vector<WindowRow> windows; // in capture order
    std::vector<AddressRow> addresses; // after all windows, context window by context window
};

ApplicationRow row(const ApplicationSnapshot& application, const Exclusions& exclusions, std::string_view home);

// The footer: the summary of what will be saved, and whether it may be saved (some application
// is left).
std::string summary(const WorkspaceSnapshot& filtered);
bool canSave(const WorkspaceSnapshot& filtered);

// The notes above the rows: the capture's own, in order, and, when it found no application at all
// (the save then disabled), what to do about it.
std::vector<std::string> notes(const WorkspaceSnapshot& captured);

} // namespace kavelo::ui::ReviewRows
