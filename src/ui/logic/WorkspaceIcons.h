#pragma once

#include <span>
#include <string_view>

// The icons a workspace can carry: the symbol name a workspace stores and the name a person reads
// for it (the icon menu's labels, tooltips and accessible names).
namespace kavelo::ui::WorkspaceIcons {

struct Icon {
    std::string_view symbol;
    std::string_view label;
};

// Every icon, in the icon menu's order; the first is a new workspace's.
std::span<const Icon> all();

// The name a person reads for `symbol` (compared exactly); "Other icon" for a symbol not in the
// list (an imported workspace may carry one).
std::string_view label(std::string_view symbol);

} // namespace kavelo::ui::WorkspaceIcons
