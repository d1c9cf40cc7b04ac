/*
 * Simulates the Dock's accessibility tree with Mission Control inside it, and answers the private
 * CoreDockSendNotification call that toggles Mission Control. The constructor registers this
 * object with the desktop as an element provider and registers the notification symbol, so the
 * desktop calls back into it from then on. Handles are made on first request by element() and kept
 * in two maps, node to handle and handle reference to node. A node therefore always yields the
 * same handle, and a handle read later maps back to its node, which exists() checks again on every
 * call. Opening, closing and adding desktops are scheduled on the desktop and take effect when it
 * settles.
 */
#include "platform/sim/SimMissionControl.h"

#include <algorithm>
#include <string>

namespace kavelo::sim {

namespace fn = platform::fn;
using platform::AXCopyResult;
using platform::AXError;
using platform::AXUIElement;
using platform::AXValue;

namespace {

// The Dock's item list always holds this many items, indices 0 to 2; exists() and children() both
// rely on it.
constexpr int dockItems = 3;

AXCopyResult ok(AXValue value)
{
    return { AXError::Success, std::move(value) };
}

// Matches the location with or without its trailing "/", so a bundle URL without the slash still
// counts as the system Dock; no URL never does.
bool atDockLocation(const std::optional<Url>& url)
{
    if (!url)
        return false;
    const std::string_view location = SimMissionControl::dockLocation;
    return url->text() == location || url->text() == location.substr(0, location.size() - 1);
}

} // namespace

SimMissionControl::SimMissionControl(SimDesktop& desktop)
    : d(desktop)
{
    d.addElementProvider(*this);
    registerNotification();
}

// Only fields left empty get the defaults, but the activation policy is always forced to
// Accessory, whatever `setup` asked for.
std::int32_t SimMissionControl::addDock(SimDesktop::ApplicationSetup setup)
{
    if (!setup.bundleIdentifier)
        setup.bundleIdentifier = std::string(dockBundleIdentifier);
    if (!setup.name)
        setup.name = "Dock";
    if (!setup.bundleURL)
        setup.bundleURL = Url::parse(dockLocation);
    setup.activationPolicy = platform::ActivationPolicy::Accessory;
    return d.addApplication(setup).pid;
}

int SimMissionControl::presses(std::int32_t pid) const
{
    const auto it = m_presses.find(pid);
    return it == m_presses.end() ? 0 : it->second;
}

bool SimMissionControl::isDock(std::int32_t pid)
{
    const auto* app = d.application(pid);
    return app && app->bundleIdentifier == dockBundleIdentifier;
}

// isDock has already found the application, so the two lookups below are not null; a terminated
// Dock is still listed but no longer acts.
bool SimMissionControl::isSystemDock(std::int32_t pid)
{
    return isDock(pid) && atDockLocation(d.application(pid)->bundleURL) && !d.application(pid)->isTerminated;
}

// Takes the first matching process in the desktop's process order.
std::optional<std::int32_t> SimMissionControl::runningSystemDock()
{
    for (const auto pid : d.processOrder()) {
        if (isSystemDock(pid))
            return pid;
    }
    return std::nullopt;
}

// Counts only type 0 spaces, the user desktops; an unknown display gives 0.
int SimMissionControl::userDesktops(std::uint32_t number)
{
    int count = 0;
    if (const auto* display = d.display(number)) {
        for (const auto id : display->spaces) {
            if (d.space(id)->type == 0)
                ++count;
        }
    }
    return count;
}

AXUIElement SimMissionControl::element(Node node)
{
    if (const auto it = m_elements.find(node); it != m_elements.end())
        return it->second;
    const auto created = d.providedElement(node.pid, *this);
    m_elements[node] = created;
    m_nodes[created.reference()] = node;
    return created;
}

// A handle outlives its node: once the process stops claiming the Dock identifier, Mission Control
// closes, or a display or space is removed, the node is gone. A negative filler count allows no
// fillers.
bool SimMissionControl::exists(const Node& node)
{
    if (!isDock(node.pid))
        return false;
    switch (node.kind) {
    case Kind::DockList:
        return true;
    case Kind::DockItem:
        return node.argument < dockItems;
    case Kind::Filler:
        return node.argument < std::uint64_t(std::max(0, m_options.elementsBeforeMissionControl));
    case Kind::MissionControl:
        return m_open;
    case Kind::Display:
    case Kind::Spaces:
        return m_open && d.display(std::uint32_t(node.argument));
    case Kind::Space:
        return m_open && d.space(node.argument);
    case Kind::AddButton:
        return m_open && !m_options.addButtonMissing && d.display(std::uint32_t(node.argument));
    }
    return false;
}

// Spaces lists the display's spaces in their order, then the Add Desktop button last when it is
// present.
std::vector<AXUIElement> SimMissionControl::children(const Node& node)
{
    std::vector<AXUIElement> out;
    switch (node.kind) {
    case Kind::DockList:
        for (int i = 0; i < dockItems; ++i)
            out.push_back(element({ node.pid, Kind::DockItem, std::uint64_t(i) }));
        break;
    case Kind::MissionControl:
        for (const auto* display : d.displays())
            out.push_back(element({ node.pid, Kind::Display, display->number }));
        break;
    case Kind::Display:
        out.push_back(element({ node.pid, Kind::Spaces, node.argument }));
        break;
    case Kind::Spaces:
        for (const auto id : d.display(std::uint32_t(node.argument))->spaces)
            out.push_back(element({ node.pid, Kind::Space, id }));
        if (!m_options.addButtonMissing)
            out.push_back(element({ node.pid, Kind::AddButton, node.argument }));
        break;
    case Kind::DockItem:
    case Kind::Filler:
    case Kind::Space:
    case Kind::AddButton:
        break;
    }
    return out;
}

// Answering nothing leaves other processes and attributes to the desktop. Example: with two
// fillers and Mission Control open, the children are Filler 0, Filler 1, DockList, MissionControl;
// the reserve adds room for those last two.
std::optional<AXCopyResult> SimMissionControl::applicationAttribute(std::int32_t pid, std::string_view attribute)
{
    if (!isDock(pid) || attribute != "AXChildren")
        return std::nullopt;
    std::vector<AXUIElement> out;
    out.reserve(std::size_t(std::max(m_options.elementsBeforeMissionControl, 0)) + 2);
    for (int i = 0; i < m_options.elementsBeforeMissionControl; ++i)
        out.push_back(element({ pid, Kind::Filler, std::uint64_t(i) }));
    out.push_back(element({ pid, Kind::DockList, 0 }));
    if (m_open)
        out.push_back(element({ pid, Kind::MissionControl, 0 }));
    return ok(std::move(out));
}

// A handle this provider never made, or whose node is gone, reads as InvalidUIElement.
AXCopyResult SimMissionControl::copyAttributeValue(AXUIElement handle, std::string_view attribute)
{
    const auto it = m_nodes.find(handle.reference());
    if (it == m_nodes.end() || !exists(it->second))
        return { AXError::InvalidUIElement, std::nullopt };
    const Node node = it->second;

    if (attribute == "AXChildren") {
        if (node.kind == Kind::DockItem || node.kind == Kind::Filler || node.kind == Kind::Space
            || node.kind == Kind::AddButton)
            return { AXError::NoValue, std::nullopt };
        return ok(children(node));
    }
    if (attribute == "AXIdentifier") {
        switch (node.kind) {
        case Kind::MissionControl:
            // Each failed read uses up one of missedReads, so with 2 the third read of "mc"
            // succeeds.
            if (m_options.missedReads > 0) {
                --m_options.missedReads;
                return { AXError::CannotComplete, std::nullopt };
            }
            return ok("mc");
        case Kind::Display:
            return ok("mc.display");
        case Kind::Spaces:
            return ok("mc.spaces");
        case Kind::AddButton:
            return ok("mc.spaces.add");
        case Kind::DockList:
        case Kind::DockItem:
        case Kind::Filler:
        case Kind::Space:
            return { AXError::AttributeUnsupported, std::nullopt };
        }
    }
    if (attribute == "AXDisplayID" && node.kind == Kind::Display)
        return ok(std::int64_t(node.argument));
    if (attribute == "AXRole") {
        switch (node.kind) {
        case Kind::DockList:
            return ok("AXList");
        case Kind::DockItem:
            return ok("AXDockItem");
        case Kind::Space:
        case Kind::AddButton:
            return ok("AXButton");
        case Kind::Filler:
        case Kind::MissionControl:
        case Kind::Display:
        case Kind::Spaces:
            return ok("AXGroup");
        }
    }
    return { AXError::AttributeUnsupported, std::nullopt };
}

// Only AXPress on an Add Desktop button is supported.
AXError SimMissionControl::performAction(AXUIElement handle, std::string_view action)
{
    const auto it = m_nodes.find(handle.reference());
    if (it == m_nodes.end() || !exists(it->second))
        return AXError::InvalidUIElement;
    const Node node = it->second;
    if (node.kind != Kind::AddButton || action != "AXPress")
        return AXError::ActionUnsupported;
    // A process that merely claims the identifier counts the press and succeeds before pressError
    // is looked at, so pressError only affects the system Dock, and a refused press is not
    // counted.
    if (!isSystemDock(node.pid)) {
        ++m_presses[node.pid];
        return AXError::Success;
    }
    if (m_options.pressError != AXError::Success)
        return m_options.pressError;
    ++m_presses[node.pid];
    const auto number = std::uint32_t(node.argument);
    // The scheduled step checks the display and the limit again when it runs: with 15 user
    // desktops, two quick presses both schedule an addition but only the first adds one.
    if (m_options.addsDesktops) {
        d.schedule(m_options.addDelay, [this, number](SimDesktop& desk) {
            if (desk.display(number) && userDesktops(number) < desktopLimit)
                desk.addDesktop(number);
        });
    }
    return AXError::Success;
}

void SimMissionControl::registerNotification()
{
    // Settling first applies any toggle already due before this one is judged.
    d.registerSymbol(hiServicesPath, fn::CoreDockSendNotification::name,
        std::function<fn::CoreDockSendNotification::Signature>(
            [this](const std::string& notification, std::int32_t) -> std::int32_t {
                d.settle();
                d.countPrivateCall(fn::CoreDockSendNotification::name);
                // A nonzero result stops here, before the notification is counted.
                if (m_options.notificationResult != 0)
                    return m_options.notificationResult;
                if (notification != toggleNotification || !runningSystemDock())
                    return 0;
                // Ignored notifications are still counted as having reached the Dock.
                ++m_notifications;
                if (m_options.ignoredNotifications > 0) {
                    --m_options.ignoredNotifications;
                    return 0;
                }
                // The delay follows the state at send time, but the step flips whatever the state
                // is when it runs. Two quick notifications while closed both wait openDelay and
                // leave it closed. If the Dock has quit meanwhile, nothing changes.
                d.schedule(m_open ? m_options.closeDelay : m_options.openDelay, [this](SimDesktop&) {
                    if (runningSystemDock())
                        m_open = !m_open;
                });
                return 0;
            }));
}

} // namespace kavelo::sim
