#pragma once

#include "base/Url.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavelo {
struct WorkspaceSnapshot;
}

namespace kavelo::ui {

// One row of the snapshot tree.
struct SnapshotTreeRow {
    enum class Kind { Application, Window, Address };
    Kind kind = Kind::Application;
    std::string key; // unique within the tree, stable for one snapshot
    std::string text; // the application's name, the window's label or the address text
    std::string symbol; // windows and addresses: the symbol name in the row's symbol column
    std::string detail; // applications: the detail line; windows: "Desktop N" or empty
    std::string document; // windows: the document's file name or empty
    std::string bundleIdentifier; // applications
    std::optional<Url> applicationURL; // applications

    friend bool operator==(const SnapshotTreeRow&, const SnapshotTreeRow&) = default;
};

// The tree's rows top-down: for each application in stored order its header, then one row per
// window in stored order, then one row per context address (context windows and their addresses
// in stored order). `home` is the user's home folder, abbreviated "~" at the start of file paths.
std::vector<SnapshotTreeRow> snapshotTreeRows(const WorkspaceSnapshot& snapshot, std::string_view home);

} // namespace kavelo::ui
