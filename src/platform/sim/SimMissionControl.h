#pragma once

#include "platform/AXError.h"
#include "platform/KnownIdentifiers.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimElementProvider.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>

namespace kavelo::sim {

// Mission Control as the Dock shows it in its accessibility tree, and the Dock's notification that
// opens and closes it.
//
// Every running application with the bundle identifier "com.apple.dock" shows this tree under its
// application element ("AXChildren"): the Dock's item list, then, while Mission Control is open,
// the element "mc" with one "mc.display" per screen (its "AXDisplayID" is the display number),
// each holding "mc.spaces" with a button per space and the Add Desktop button "mc.spaces.add".
// Elements of a closed Mission Control are gone (InvalidUIElement).
//
// Only the system's Dock (the one at dockLocation) acts: CoreDockSendNotification with
// "com.apple.expose.awake" toggles Mission Control after openDelay or closeDelay and answers 0
// (also when no Dock runs, which then changes nothing); pressing its Add Desktop button ("AXPress")
// appends a user desktop to that display after addDelay, up to desktopLimit user desktops (beyond
// that a press is accepted and nothing appears). A process that only claims the bundle identifier
// shows the same tree and counts the presses it gets, which change nothing.
class SimMissionControl final : public SimElementProvider {
public:
    static constexpr std::string_view dockBundleIdentifier = platform::dockBundleIdentifier;
    static constexpr std::string_view dockLocation = "file:///System/Library/CoreServices/Dock.app/";
    static constexpr std::string_view toggleNotification = "com.apple.expose.awake";
    static constexpr int desktopLimit = 16;

    struct Options {
        std::chrono::nanoseconds openDelay = std::chrono::milliseconds(300);
        std::chrono::nanoseconds closeDelay = std::chrono::milliseconds(300);
        std::chrono::nanoseconds addDelay = std::chrono::milliseconds(400);
        // CoreDockSendNotification's answer; not 0: nothing was sent.
        std::int32_t notificationResult = 0;
        // The next this many notifications are answered 0 and change nothing (a toggle that does not take).
        int ignoredNotifications = 0;
        // Not Success: the Add Desktop button refuses presses with this code.
        platform::AXError pressError = platform::AXError::Success;
        bool addButtonMissing = false;
        // false: presses are accepted and no desktop appears.
        bool addsDesktops = true;
        // Plain elements the Dock lists before Mission Control (a large tree).
        int elementsBeforeMissionControl = 0;
        // The next this many reads of "mc"'s "AXIdentifier" fail (a search that misses it).
        int missedReads = 0;
    };

    explicit SimMissionControl(SimDesktop& desktop);

    Options& options() { return m_options; }

    // Adds the Dock: by default the system's one ("Dock" at dockLocation); fields given in `setup`
    // replace the defaults (another location makes a process that merely claims to be the Dock).
    std::int32_t addDock(SimDesktop::ApplicationSetup setup = {});

    // Whether it is open now (scheduled changes that are due applied first).
    bool isOpen()
    {
        d.settle();
        return m_open;
    }
    // As the user opens or closes it (at once).
    void setOpen(bool open) { m_open = open; }

    // Notifications that reached the Dock (sent with result 0 while it runs).
    int notifications() const { return m_notifications; }
    // Presses of an Add Desktop button received by the process `pid`.
    int presses(std::int32_t pid) const;

    // SimElementProvider
    std::optional<platform::AXCopyResult> applicationAttribute(std::int32_t pid, std::string_view attribute) override;
    platform::AXCopyResult copyAttributeValue(platform::AXUIElement element, std::string_view attribute) override;
    platform::AXError performAction(platform::AXUIElement element, std::string_view action) override;

private:
    enum class Kind { DockList, DockItem, Filler, MissionControl, Display, Spaces, Space, AddButton };
    struct Node {
        std::int32_t pid = 0;
        Kind kind = Kind::DockList;
        std::uint64_t argument = 0; // item or filler index, display number or space identifier
        friend auto operator<=>(const Node&, const Node&) = default;
    };

    platform::AXUIElement element(Node node);
    bool exists(const Node& node);
    bool isDock(std::int32_t pid);
    bool isSystemDock(std::int32_t pid);
    std::optional<std::int32_t> runningSystemDock();
    int userDesktops(std::uint32_t display);
    std::vector<platform::AXUIElement> children(const Node& node);
    void registerNotification();

    SimDesktop& d;
    Options m_options;
    bool m_open = false;
    int m_notifications = 0;
    std::map<std::int32_t, int> m_presses;
    std::map<Node, platform::AXUIElement> m_elements;
    std::map<std::uint64_t, Node> m_nodes; // by element reference
};

} // namespace kavelo::sim
