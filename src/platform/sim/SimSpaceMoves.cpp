/*
 * Serves the simulated window server's three window-move routes: construction registers the
 * SkyLight functions and the bridge class on the desktop, and each route settles the desktop,
 * checks the target space and hands the windows to move, which applies the route's Method at once,
 * later through the desktop's scheduler, or not at all. Compat ids set through SLSSpaceSetCompatID
 * live in a map that SLSSetWindowListWorkspace searches for its target space, and every accepted
 * write is also logged in order.
 */
#include "platform/sim/SimSpaceMoves.h"

#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimObjectRuntime.h"

namespace kavelo::sim {

namespace fn = platform::fn;
using platform::CFValue;
using platform::CGSSpaceID;
using platform::CGWindowID;

namespace {

constexpr std::int32_t illegalArgument = 1001; // kCGErrorIllegalArgument

} // namespace

SimSpaceMoves::SimSpaceMoves(SimDesktop& desktop)
    : d(desktop)
{
    registerFunctions();
    registerBridgeClass();
}

std::int32_t SimSpaceMoves::compatID(CGSSpaceID space) const
{
    const auto it = m_compatIDs.find(space);
    return it == m_compatIDs.end() ? 0 : it->second;
}

// Windows and target are captured by value because a delayed move runs after the call returns;
// each window goes through SimDesktop::moveWindow, which ignores unknown windows or spaces.
void SimSpaceMoves::move(std::vector<CGWindowID> windows, CGSSpaceID target, const Method& method)
{
    if (!method.arrives)
        return;
    const auto apply = [windows, target](SimDesktop& desk) {
        for (const auto window : windows)
            desk.moveWindow(window, target);
    };
    if (method.delay.count() > 0)
        d.schedule(method.delay, apply);
    else
        apply(d);
}

void SimSpaceMoves::registerFunctions()
{
    d.registerSymbol(skyLightPath, fn::SLSSpaceSetCompatID::name,
        std::function<fn::SLSSpaceSetCompatID::Signature>(
            [this](platform::CGSConnectionID, CGSSpaceID space, std::int32_t id) -> std::int32_t {
                // The desktop is settled and the call counted even when a forced failure result
                // follows.
                d.settle();
                d.countPrivateCall(fn::SLSSpaceSetCompatID::name);
                if (m_options.compatIDResult != 0)
                    return m_options.compatIDResult;
                if (!d.space(space))
                    return illegalArgument;
                // The write is logged before id 0 clears the space's entry, so compatIDWrites also
                // shows clearings, e.g. (5, 7) then (5, 0).
                m_compatWrites.emplace_back(space, id);
                if (id == 0)
                    m_compatIDs.erase(space);
                else
                    m_compatIDs[space] = id;
                return 0;
            }));
    d.registerSymbol(skyLightPath, fn::SLSSetWindowListWorkspace::name,
        std::function<fn::SLSSetWindowListWorkspace::Signature>(
            [this](platform::CGSConnectionID, const CGWindowID* list, std::int32_t count,
                std::int32_t workspace) -> std::int32_t {
                d.settle();
                d.countPrivateCall(fn::SLSSetWindowListWorkspace::name);
                if (m_options.workspace.result != 0)
                    return m_options.workspace.result;
                if (!list || count <= 0 || workspace == 0)
                    return illegalArgument;
                // The map iterates by space id, so the lowest space carrying the workspace number
                // wins: with spaces 3 and 8 both carrying 7, the windows go to 3.
                for (const auto& [space, id] : m_compatIDs) {
                    if (id == workspace) {
                        move(std::vector<CGWindowID>(list, list + count), space, m_options.workspace);
                        return 0;
                    }
                }
                return illegalArgument; // no space carries that workspace number
            }));
    d.registerSymbol(skyLightPath, fn::SLSMoveWindowsToManagedSpace::name,
        std::function<fn::SLSMoveWindowsToManagedSpace::Signature>(
            [this](platform::CGSConnectionID, const CFValue& windows, CGSSpaceID space) {
                d.settle();
                d.countPrivateCall(fn::SLSMoveWindowsToManagedSpace::name);
                // This route answers nothing, so an unknown space is passed over silently rather
                // than reported.
                if (d.space(space))
                    move(windows.uint32Elements(), space, m_options.managed);
            }));
}

void SimSpaceMoves::registerBridgeClass()
{
    SimObjectRuntime::ClassDefinition definition;
    definition.selectors = { "initWithWindows:spaceID:", "performWithWMBridgeDelegate" };
    definition.receive
        = [this](SimObjectRuntime::Instance& self, std::string_view selector, const std::vector<CFValue>&) {
              // Init succeeds only with exactly two arguments, read by perform as windows then
              // space id, and only when bridgeInitFails is false.
              if (selector == "initWithWindows:spaceID:")
                  return !m_options.bridgeInitFails && self.initArguments.size() == 2;
              if (selector == "performWithWMBridgeDelegate") {
                  const auto space = self.initArguments[1].asUInt64();
                  if (space && d.space(*space))
                      move(self.initArguments[0].uint32Elements(), *space, m_options.bridge);
              }
              // Every other selector answers true, so perform's answer does not show whether
              // anything moved.
              return true;
          };
    d.objects().registerClass(std::string(bridgeClassName), std::move(definition));
}

} // namespace kavelo::sim
