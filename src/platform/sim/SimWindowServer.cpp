// The simulated window server's answers: the window list, display identities and the managed
// display spaces.
#include "platform/sim/SimWindowServer.h"

namespace kavelo::sim {

using platform::CFValue;

SimDesktop::WindowServer::WindowServer(SimDesktop& desktop)
    : d(desktop)
{
}

std::optional<CFValue> SimDesktop::WindowServer::CGWindowListCopyWindowInfo(std::uint32_t options, std::uint32_t)
{
    d.settle();
    ++d.m_counters.windowListQueries;
    if (!d.m_windowListAvailable)
        return std::nullopt;
    CFValue list = CFValue::array();
    for (const auto* window : d.windowsInOrder()) {
        if ((options & kCGWindowListOptionOnScreenOnly) && (!d.isOnShownSpace(*window) || window->minimized))
            continue;
        list.append(d.windowListEntry(*window));
    }
    return list;
}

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

CFValue SimDesktop::windowListEntry(const SimWindow& window) const
{
    const Rect frame = window.frame.standardized();
    CFValue entry = CFValue::dictionary();
    entry.set("kCGWindowAlpha", 1.0);
    entry.set("kCGWindowBounds",
        CFValue::dictionary({ { "Height", frame.height() }, { "Width", frame.width() }, { "X", frame.minX() },
            { "Y", frame.minY() } }));
    if (isOnShownSpace(window) && !window.minimized)
        entry.set("kCGWindowIsOnscreen", true);
    entry.set("kCGWindowLayer", window.layer);
    if (window.title)
        entry.set("kCGWindowName", *window.title);
    entry.set("kCGWindowNumber", CFValue(std::int64_t { window.number }));
    if (const auto app = m_apps.find(window.pid); app != m_apps.end() && app->second.name)
        entry.set("kCGWindowOwnerName", *app->second.name);
    entry.set("kCGWindowOwnerPID", window.pid);
    entry.set("kCGWindowSharingState", 1);
    entry.set("kCGWindowStoreType", 1);
    for (const auto& [key, value] : window.listEntryOverrides) {
        if (value)
            entry.set(key, *value);
        else
            entry.remove(key);
    }
    return entry;
}

CFValue SimDesktop::spaceDictionary(const SimSpace& space) const
{
    CFValue dictionary = CFValue::dictionary();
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
