/*
 * Reads the window server's view of windows and desktops through functions looked up in two
 * frameworks, each opened lazily once per platform generation. A window is known by the number its
 * accessibility element reports; from it come its spaces, whether one is full screen, whether its
 * masks make it standard, and which listed desktop holds it. current() lists each display's user
 * desktops in layout order, naming "Main" by the primary display. recoverWindowElements probes
 * remote tokens, within a time budget, for elements of given windows. The readers answer empty,
 * false or none when a function or answer is missing.
 */
#include "engine/windows/DesktopSpaces.h"

#include "async/Current.h"
#include "base/Clock.h"
#include "engine/windows/Displays.h"
#include "platform/Platform.h"
#include "platform/PrivateFunctions.h"

#include <algorithm>
#include <chrono>
#include <mutex>

namespace kavelo::DesktopSpaces {

namespace fn = platform::fn;
using platform::CFValue;

namespace {

// One dlopen attempt, failed ones included, and the platform generation it belongs to.
struct OpenedFramework {
    std::uint64_t generation = 0;
    bool opened = false;
    std::optional<platform::DLHandle> handle;
};

// A single mutex serializes every framework's first open. A changed platform generation discards
// the earlier result so the next call opens afresh; within one generation a failed open is not
// retried.
std::optional<platform::DLHandle> openOnce(OpenedFramework& framework, std::string_view path)
{
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    const auto generation = platform::generation();
    if (framework.generation != generation)
        framework = OpenedFramework { generation, false, std::nullopt };
    if (!framework.opened) {
        framework.handle = platform::current().loader().dlopen(path, platform::DynamicLoader::RTLD_LAZY);
        framework.opened = true;
    }
    return framework.handle;
}

CFValue oneWindow(std::uint32_t windowID)
{
    return CFValue::array({ CFValue(windowID) });
}

constexpr std::uint32_t remoteTokenMagic = 0x636F636F;
// Element identifiers 0 to 32766 are probed at most, and for at most recoveryBudget from the start
// of recovery.
constexpr std::uint64_t probeLimit = 32767;
constexpr auto recoveryBudget = std::chrono::milliseconds(250);
// Messaging time-outs in seconds: short for each probed element, longer for one kept as recovered.
constexpr float probeTimeout = 0.05f;
constexpr float recoveredTimeout = 1.0f;

} // namespace

std::optional<platform::DLHandle> skyLight()
{
    static OpenedFramework framework;
    return openOnce(framework, skyLightPath);
}

std::optional<platform::DLHandle> hiServices()
{
    static OpenedFramework framework;
    return openOnce(framework, hiServicesPath);
}

std::optional<std::uint32_t> windowID(platform::AXUIElement element)
{
    const auto getWindow = hiServicesFunction<fn::AXUIElementGetWindow>();
    if (!getWindow)
        return std::nullopt;
    std::uint32_t window = 0;
    // A window number of 0 counts as none.
    if (getWindow(element, &window) != platform::AXError::Success || window == 0)
        return std::nullopt;
    return window;
}

// Both tests must pass: for example attributes 0x2 with tags 0x1 pass, while attributes 0x2 with
// tags 0 fail the second.
bool isStandardWindowMasks(std::uint64_t attributes, std::uint64_t tags)
{
    const bool qualifies = (attributes & 0x2) || (tags & 0x0400000000000000ull)
        || ((attributes == 0 || attributes == 1) && ((tags & 0x1000000000000000ull) || (tags & 0x0300000000000000ull)));
    const bool ordered = (tags & 0x1) || ((tags & 0x2) && (tags & 0x80000000ull));
    return qualifies && ordered;
}

bool isStandardWindow(std::uint32_t windowID)
{
    const auto handle = skyLight();
    const auto mainConnection = privateFunction<fn::SLSMainConnectionID>(handle);
    const auto queryWindows = privateFunction<fn::SLSWindowQueryWindows>(handle);
    const auto copyWindows = privateFunction<fn::SLSWindowQueryResultCopyWindows>(handle);
    const auto advance = privateFunction<fn::SLSWindowIteratorAdvance>(handle);
    const auto getTags = privateFunction<fn::SLSWindowIteratorGetTags>(handle);
    const auto getAttributes = privateFunction<fn::SLSWindowIteratorGetAttributes>(handle);
    if (!mainConnection || !queryWindows || !copyWindows || !advance || !getTags || !getAttributes)
        return false;
    // The query covers only this window, and only the first result the iterator yields is judged;
    // no result gives false.
    const auto query = queryWindows(mainConnection(), oneWindow(windowID), 1);
    if (!query)
        return false;
    const auto iterator = copyWindows(query);
    if (!iterator || !advance(iterator))
        return false;
    const std::uint64_t attributes = getAttributes(iterator);
    const std::uint64_t tags = getTags(iterator);
    return isStandardWindowMasks(attributes, tags);
}

std::vector<std::uint64_t> spaces(std::uint32_t windowID)
{
    const auto handle = skyLight();
    const auto mainConnection = privateFunction<fn::SLSMainConnectionID>(handle);
    const auto copySpaces = privateFunction<fn::SLSCopySpacesForWindows>(handle);
    if (!mainConnection || !copySpaces)
        return {};
    // Elements that do not read as unsigned numbers are skipped; a missing or non-array answer
    // gives an empty list.
    const auto answer = copySpaces(mainConnection(), 7, oneWindow(windowID));
    std::vector<std::uint64_t> out;
    if (!answer || !answer->asArray())
        return out;
    for (const auto& element : *answer->asArray()) {
        if (const auto space = element.asUInt64())
            out.push_back(*space);
    }
    return out;
}

bool isFullscreen(std::uint32_t windowID)
{
    const auto handle = skyLight();
    const auto mainConnection = privateFunction<fn::SLSMainConnectionID>(handle);
    const auto spaceType = privateFunction<fn::SLSSpaceGetType>(handle);
    if (!mainConnection || !spaceType)
        return false;
    for (const auto space : spaces(windowID)) {
        // One space of the full-screen type is enough; a window with no readable spaces is not
        // full screen.
        if (spaceType(mainConnection(), space) == fullscreenSpaceType)
            return true;
    }
    return false;
}

bool isDisplayAnimating(const std::string& displayID)
{
    const auto handle = skyLight();
    const auto mainConnection = privateFunction<fn::SLSMainConnectionID>(handle);
    const auto isAnimating = privateFunction<fn::SLSManagedDisplayIsAnimating>(handle);
    if (!mainConnection || !isAnimating)
        return false;
    return isAnimating(mainConnection(), displayID);
}

std::vector<NativeDesktop> current()
{
    const auto handle = skyLight();
    const auto mainConnection = privateFunction<fn::SLSMainConnectionID>(handle);
    const auto copyDisplaySpaces = privateFunction<fn::SLSCopyManagedDisplaySpaces>(handle);
    if (!mainConnection || !copyDisplaySpaces)
        return {};
    const auto answer = copyDisplaySpaces(mainConnection());
    if (!answer || !answer->isArrayOfDictionaries())
        return {};

    // The primary display's identifier is needed only to replace the name "Main" below; without a
    // primary display, "Main" is kept.
    std::optional<std::string> primaryID;
    for (const auto& display : Displays::current()) {
        if (display.isPrimary) {
            primaryID = display.id;
            break;
        }
    }

    std::vector<NativeDesktop> out;
    for (const auto& display : *answer->asArray()) {
        const auto* name = display.find("Display Identifier");
        const auto* spaceList = display.find("Spaces");
        // A display entry lacking a textual identifier or a list of space dictionaries is skipped.
        if (!name || !name->asString() || !spaceList || !spaceList->isArrayOfDictionaries())
            continue;
        std::string displayID = *name->asString();
        if (displayID == "Main" && primaryID)
            displayID = *primaryID;
        // Indices count only listed user desktops: for spaces user, full screen, user the two
        // desktops get 0 and 1.
        std::int64_t index = 0;
        for (const auto& space : *spaceList->asArray()) {
            const auto* type = space.find("type");
            if (!type || type->asUInt64() != std::optional<std::uint64_t>(userSpaceType))
                continue;
            // "id64" is preferred over "ManagedSpaceID"; a space with neither readable is skipped
            // without taking an index.
            const auto* identifier = space.find("id64");
            if (!identifier)
                identifier = space.find("ManagedSpaceID");
            const auto id = identifier ? identifier->asUInt64() : std::nullopt;
            if (!id)
                continue;
            std::optional<std::string> uuid;
            // An empty uuid counts as none.
            if (const auto* text = space.find("uuid"); text && text->asString() && !text->asString()->empty())
                uuid = *text->asString();
            out.push_back(NativeDesktop { *id, displayID, index++, std::move(uuid) });
        }
    }
    return out;
}

// A desktop on the preferred display answers at once; otherwise the first holding the window, in
// the order of `desktops`. Example: a window on desktops of displays A then B gives B's when B is
// preferred, A's when C is.
std::optional<DesktopSnapshot> reference(std::optional<std::uint32_t> windowID,
    const std::vector<NativeDesktop>& desktops, const std::optional<std::string>& preferredDisplayID)
{
    if (!windowID)
        return std::nullopt;
    const auto windowSpaces = spaces(*windowID);
    const NativeDesktop* first = nullptr;
    for (const auto& desktop : desktops) {
        if (std::find(windowSpaces.begin(), windowSpaces.end(), desktop.id) == windowSpaces.end())
            continue;
        if (preferredDisplayID && desktop.displayID == *preferredDisplayID)
            return DesktopSnapshot(desktop.displayID, desktop.index, desktop.uuid);
        if (!first)
            first = &desktop;
    }
    if (!first)
        return std::nullopt;
    return DesktopSnapshot(first->displayID, first->index, first->uuid);
}

std::vector<std::uint8_t> remoteToken(std::int32_t pid, std::uint64_t elementID)
{
    // Twenty bytes, least significant first: pid in 0 to 3, remoteTokenMagic in 8 to 11, the
    // element identifier in 12 to 19; 4 to 7 stay zero.
    std::vector<std::uint8_t> token(20, 0);
    const auto put = [&](std::size_t offset, std::uint64_t value, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i)
            token[offset + i] = std::uint8_t(value >> (8 * i));
    };
    put(0, std::uint32_t(pid), 4);
    put(8, remoteTokenMagic, 4);
    put(12, elementID, 8);
    return token;
}

std::vector<platform::AXUIElement> recoverWindowElements(std::int32_t pid, const std::set<std::uint32_t>& windowIDs)
{
    auto& accessibility = platform::current().accessibility();
    // Nothing is probed without trust, without windows to find, or once cancelled.
    if (!accessibility.isProcessTrusted() || windowIDs.empty() || async::isCancelled())
        return {};
    const auto createWithToken = hiServicesFunction<fn::AXUIElementCreateWithRemoteToken>();
    if (!createWithToken)
        return {};

    std::set<std::uint32_t> missing = windowIDs;
    // The budget counts from here, on the wall clock of Clock::current().
    const Timestamp deadline = Clock::current().wallNow() + recoveryBudget;
    std::vector<platform::AXUIElement> found;
    if (Clock::current().wallNow() >= deadline)
        return found;
    for (std::uint64_t elementID = 0;; ++elementID) {
        if (const auto element = createWithToken(CFValue::data(remoteToken(pid, elementID)))) {
            accessibility.setMessagingTimeout(*element, probeTimeout);
            // Erasing from missing keeps each window to one element and drops elements of windows
            // not asked for.
            if (const auto window = windowID(*element); window && missing.erase(*window) > 0) {
                accessibility.setMessagingTimeout(*element, recoveredTimeout);
                found.push_back(*element);
            }
        }
        // The test follows the probe, so element 0 is tried whenever the loop is reached; the loop
        // ends after 32766, when every window is found, at the deadline, or on cancellation.
        if (elementID + 1 >= probeLimit || missing.empty() || !(Clock::current().wallNow() < deadline)
            || async::isCancelled())
            break;
    }
    return found;
}

} // namespace kavelo::DesktopSpaces
