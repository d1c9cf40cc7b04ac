// The simulated window server's answers: the window list, display identities and the managed
// display spaces.
#include "platform/sim/SimWindowServer.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kavelo::sim {

using platform::CFValue;

SimDesktop::WindowServer::WindowServer(SimDesktop& desktop)
    : d(desktop)
{
}

// Built for every call, since tests change the records between calls, with as little work per
// window as the answer allows: the shown spaces are found once, the windows are read in place, and
// each entry is made at its final size with keys made once.
std::optional<CFValue> SimDesktop::WindowServer::CGWindowListCopyWindowInfo(std::uint32_t options, std::uint32_t)
{
    // Settling and counting happen before the availability check, so a query answered with nullopt
    // is still counted; the relative-window argument is not read.
    d.settle();
    ++d.m_counters.windowListQueries;
    if (!d.m_windowListAvailable)
        return std::nullopt;
    const std::vector<SpaceID> shown = d.shownSpaces();
    const bool onScreenOnly = (options & kCGWindowListOptionOnScreenOnly) != 0;
    CFValue::Array list;
    list.reserve(d.m_stack.size());
    for (const SimWindow* window : d.m_stack) {
        // On screen means not minimized and on any space some display shows; entries keep
        // d.m_stack's order, and with the on-screen option the others are left out rather than
        // listed without kCGWindowIsOnscreen.
        const bool onScreen = !window->minimized
            && std::any_of(window->spaces.begin(), window->spaces.end(),
                [&shown](SpaceID id) { return std::find(shown.begin(), shown.end(), id) != shown.end(); });
        if (onScreenOnly && !onScreen)
            continue;
        list.push_back(d.windowListEntry(*window, onScreen));
    }
    return CFValue::array(std::move(list));
}

// Counted whether or not a display has that number; nullopt when none does.
std::optional<Uuid> SimDesktop::WindowServer::CGDisplayCreateUUIDFromDisplayID(std::uint32_t number)
{
    d.settle();
    ++d.m_counters.displayUUIDQueries;
    const auto* display = d.display(number);
    if (!display)
        return std::nullopt;
    return display->uuid;
}

// MARK: Window-server answers

CFValue SimDesktop::windowListEntry(const SimWindow& window, bool onScreen) const
{
    // Keys are built once for all calls; mostKeys counts the ten base keys, and the reserve adds
    // room for overrides that bring new keys.
    static const std::string alphaKey = "kCGWindowAlpha";
    static const std::string boundsKey = "kCGWindowBounds";
    static const std::string onScreenKey = "kCGWindowIsOnscreen";
    static const std::string layerKey = "kCGWindowLayer";
    static const std::string nameKey = "kCGWindowName";
    static const std::string numberKey = "kCGWindowNumber";
    static const std::string ownerNameKey = "kCGWindowOwnerName";
    static const std::string ownerPIDKey = "kCGWindowOwnerPID";
    static const std::string sharingStateKey = "kCGWindowSharingState";
    static const std::string storeTypeKey = "kCGWindowStoreType";
    constexpr std::size_t mostKeys = 10;

    // Bounds come from the standardized frame, so a frame with a negative width reports a positive
    // Width and the smaller X.
    const Rect frame = window.frame.standardized();
    CFValue::Dictionary bounds;
    bounds.reserve(4);
    bounds.emplace_back("Height", frame.height());
    bounds.emplace_back("Width", frame.width());
    bounds.emplace_back("X", frame.minX());
    bounds.emplace_back("Y", frame.minY());

    CFValue::Dictionary entry;
    entry.reserve(mostKeys + window.listEntryOverrides.size());
    entry.emplace_back(alphaKey, 1.0);
    entry.emplace_back(boundsKey, CFValue::dictionary(std::move(bounds)));
    // kCGWindowIsOnscreen, kCGWindowName and kCGWindowOwnerName appear only when they apply; the
    // other seven keys always do.
    if (onScreen)
        entry.emplace_back(onScreenKey, true);
    entry.emplace_back(layerKey, window.layer);
    if (window.title)
        entry.emplace_back(nameKey, *window.title);
    entry.emplace_back(numberKey, CFValue(std::int64_t { window.number }));
    if (const auto app = m_apps.find(window.pid); app != m_apps.end() && app->second.name)
        entry.emplace_back(ownerNameKey, *app->second.name);
    entry.emplace_back(ownerPIDKey, window.pid);
    entry.emplace_back(sharingStateKey, 1);
    entry.emplace_back(storeTypeKey, 1);
    CFValue value = CFValue::dictionary(std::move(entry));
    // Overrides run last, in their stored order: a value replaces or adds the key, an empty one
    // removes it, so an entry can lose even a base key.
    for (const auto& [key, replacement] : window.listEntryOverrides) {
        if (replacement)
            value.set(key, *replacement);
        else
            value.remove(key);
    }
    return value;
}

CFValue SimDesktop::spaceDictionary(const SimSpace& space) const
{
    CFValue dictionary = CFValue::dictionary();
    // SpaceIdKeys picks which of ManagedSpaceID and id64 carry the id, both holding the same
    // number; uuid appears only when the space has one.
    if (space.idKeys == SpaceIdKeys::Both || space.idKeys == SpaceIdKeys::ManagedSpaceIDOnly)
        dictionary.set("ManagedSpaceID", CFValue(space.id));
    if (space.idKeys == SpaceIdKeys::Both || space.idKeys == SpaceIdKeys::Id64Only)
        dictionary.set("id64", CFValue(space.id));
    dictionary.set("type", space.type);
    if (space.uuid)
        dictionary.set("uuid", *space.uuid);
    return dictionary;
}

CFValue SimDesktop::managedDisplaySpaces()
{
    CFValue out = CFValue::array();
    bool first = true;
    // Only the first display can be called "Main", and only when m_primaryDisplayName asks for it;
    // others use the uuid's text, else the display number in decimal, e.g. "2". Current Space is
    // left out when the display's current space is not found.
    for (const auto* d : displays()) {
        CFValue entry = CFValue::dictionary();
        if (const auto* current = space(d->currentSpace))
            entry.set("Current Space", spaceDictionary(*current));
        std::string name;
        if (first && m_primaryDisplayName == PrimaryDisplayName::Main)
            name = "Main";
        else
            name = d->uuid ? d->uuid->toString() : std::to_string(d->number);
        entry.set("Display Identifier", name);
        CFValue spaces = CFValue::array();
        for (const auto id : d->spaces)
            spaces.append(spaceDictionary(*space(id)));
        entry.set("Spaces", std::move(spaces));
        out.append(std::move(entry));
        first = false;
    }
    return out;
}

} // namespace kavelo::sim
