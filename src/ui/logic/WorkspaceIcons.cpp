/*
 * Holds the fixed list of twelve workspace icons and answers lookups over it. all() hands out a
 * view of the array itself, so the order written here is the order callers see.
 */
#include "ui/logic/WorkspaceIcons.h"

#include <array>

namespace kavelo::ui::WorkspaceIcons {

namespace {
constexpr std::array<Icon, 12> icons { {
    { "square.stack.3d.up", "Layers" },
    { "briefcase", "Briefcase" },
    { "hammer", "Hammer" },
    { "paintbrush.pointed", "Paintbrush" },
    { "terminal", "Terminal" },
    { "book", "Book" },
    { "gamecontroller", "Game controller" },
    { "music.note", "Music note" },
    { "person", "Person" },
    { "sparkles", "Sparkles" },
    { "leaf", "Leaf" },
    { "globe", "Globe" },
} };
} // namespace

std::span<const Icon> all()
{
    return icons;
}

std::string_view label(std::string_view symbol)
{
    // Exact, case-sensitive scan in list order; the first match wins.
    for (const Icon& icon : icons) {
        if (icon.symbol == symbol)
            return icon.label;
    }
    return "Other icon";
}

} // namespace kavelo::ui::WorkspaceIcons
