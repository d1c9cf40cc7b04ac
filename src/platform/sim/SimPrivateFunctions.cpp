// The private functions the simulated desktop serves from its two frameworks: the window server's
// connection, window queries, spaces and displays, and the accessibility framework's window
// numbers and remote tokens. The functions that change the desktop are registered by their own
// facilities (SimSpaceMoves, SimMissionControl).
#include "platform/sim/SimAccessibility.h"

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace kavelo::sim {

namespace fn = platform::fn;
using platform::AXUIElement;
using platform::CFObject;
using platform::CFObjectRef;
using platform::CFValue;

namespace {

// Functions that check their connection answer nothing for any other value; SLSMainConnectionID
// hands out exactly this one.
constexpr platform::CGSConnectionID connectionID = 0x5A5A;
// Compared with bytes 8 to 11 of a remote token, read little-endian; a token whose bytes differ is
// refused.
constexpr std::uint32_t remoteTokenMagic = 0x636F636F;

using Symbols = std::map<std::string, std::any, std::less<>>;

// Registers `function` under the tag's symbol name, with the tag's signature.
template <class Tag, class Function> void add(Symbols& symbols, Function function)
{
    // The function is stored in std::any as a std::function of exactly Tag::Signature, so a lookup
    // must any_cast to that same type. Adding the same tag again replaces the earlier function.
    symbols[std::string(Tag::name)] = std::function<typename Tag::Signature>(std::move(function));
}

// Result of SLSWindowQueryWindows: the requested numbers that named existing windows at query
// time, in request order.
class SimWindowQuery final : public CFObject {
public:
    std::vector<CGWindowID> windows;
};

class SimWindowIterator final : public CFObject {
public:
    std::vector<CGWindowID> windows;
    // -1 is before the first window, so SLSWindowIteratorAdvance must be called once before the
    // getters see one.
    std::ptrdiff_t position = -1;
};

// Gives 0 for an object that is not an iterator, or for a position outside its list; the getters
// look that number up and answer 0 when no window is found.
CGWindowID iteratorWindow(const CFObjectRef& iterator)
{
    const auto* it = dynamic_cast<const SimWindowIterator*>(iterator.get());
    if (!it || it->position < 0 || it->position >= std::ptrdiff_t(it->windows.size()))
        return 0;
    return it->windows[std::size_t(it->position)];
}

} // namespace

void SimDesktop::registerPrivateFunctions()
{
    registerConnectionFunctions();
    registerWindowQueryFunctions();
    registerSpaceFunctions();
    registerAccessibilityFunctions();
}

void SimDesktop::registerConnectionFunctions()
{
    auto& skyLight = m_frameworks[std::string(skyLightPath)].symbols;
    add<fn::SLSMainConnectionID>(skyLight, [this] {
        settle();
        countPrivateCall(fn::SLSMainConnectionID::name);
        return connectionID;
    });
}

// A query for some windows, then an iterator over its result that reads each window's tags and
// attributes.
void SimDesktop::registerWindowQueryFunctions()
{
    auto& skyLight = m_frameworks[std::string(skyLightPath)].symbols;
    add<fn::SLSWindowQueryWindows>(
        skyLight, [this](platform::CGSConnectionID cid, const CFValue& windows, std::uint32_t) {
            settle();
            countPrivateCall(fn::SLSWindowQueryWindows::name);
            // A foreign connection yields a null object rather than an empty query.
            if (cid != connectionID)
                return CFObjectRef();
            auto query = std::make_shared<SimWindowQuery>();
            // Numbers of windows that do not exist are dropped without error.
            for (const auto number : windows.uint32Elements()) {
                if (window(number))
                    query->windows.push_back(number);
            }
            return CFObjectRef(std::move(query));
        });
    // Does not settle, so it copies the windows exactly as the query captured them.
    add<fn::SLSWindowQueryResultCopyWindows>(skyLight, [this](const CFObjectRef& query) {
        countPrivateCall(fn::SLSWindowQueryResultCopyWindows::name);
        const auto* q = dynamic_cast<const SimWindowQuery*>(query.get());
        if (!q)
            return CFObjectRef();
        auto iterator = std::make_shared<SimWindowIterator>();
        // The iterator gets its own copy of the list, so each iterator made from one query starts
        // fresh at -1.
        iterator->windows = q->windows;
        return CFObjectRef(std::move(iterator));
    });
    add<fn::SLSWindowIteratorAdvance>(skyLight, [this](const CFObjectRef& iterator) {
        countPrivateCall(fn::SLSWindowIteratorAdvance::name);
        auto* it = dynamic_cast<SimWindowIterator*>(iterator.get());
        // Once past the end the position stays there and every further advance answers false.
        // Example with two windows: -1 to 0 answers true, 0 to 1 true, 1 to 2 false, and after
        // that nothing changes.
        if (!it || it->position >= std::ptrdiff_t(it->windows.size()))
            return false;
        ++it->position;
        return it->position < std::ptrdiff_t(it->windows.size());
    });
    add<fn::SLSWindowIteratorGetTags>(skyLight, [this](const CFObjectRef& iterator) {
        countPrivateCall(fn::SLSWindowIteratorGetTags::name);
        const auto* w = window(iteratorWindow(iterator));
        return w ? w->tags : std::uint64_t { 0 };
    });
    add<fn::SLSWindowIteratorGetAttributes>(skyLight, [this](const CFObjectRef& iterator) {
        countPrivateCall(fn::SLSWindowIteratorGetAttributes::name);
        const auto* w = window(iteratorWindow(iterator));
        return w ? w->attributes : std::uint64_t { 0 };
    });
}

// The spaces of windows, a space's type, whether a display animates, and the managed display
// spaces.
void SimDesktop::registerSpaceFunctions()
{
    auto& skyLight = m_frameworks[std::string(skyLightPath)].symbols;
    add<fn::SLSCopySpacesForWindows>(skyLight,
        [this](platform::CGSConnectionID cid, std::int32_t selector, const CFValue& windows) -> std::optional<CFValue> {
            settle();
            countPrivateCall(fn::SLSCopySpacesForWindows::name);
            if (cid != connectionID)
                return std::nullopt;
            return spacesOfWindows(selector, windows);
        });
    add<fn::SLSSpaceGetType>(skyLight, [this](platform::CGSConnectionID, SpaceID id) {
        settle();
        countPrivateCall(fn::SLSSpaceGetType::name);
        const auto* s = space(id);
        // An unknown space reports type 0.
        return s ? s->type : std::int32_t { 0 };
    });
    add<fn::SLSManagedDisplayIsAnimating>(skyLight, [this](platform::CGSConnectionID, const std::string& name) {
        settle();
        countPrivateCall(fn::SLSManagedDisplayIsAnimating::name);
        return isDisplayAnimating(name);
    });
    add<fn::SLSCopyManagedDisplaySpaces>(skyLight, [this](platform::CGSConnectionID) -> std::optional<CFValue> {
        settle();
        countPrivateCall(fn::SLSCopyManagedDisplaySpaces::name);
        // m_managedSpacesAnswer lets a test make this answer nothing, a dictionary where an array
        // belongs, or an array of numbers instead of dictionaries.
        switch (m_managedSpacesAnswer) {
        case ManagedSpacesAnswer::Nothing:
            return std::nullopt;
        case ManagedSpacesAnswer::NotAnArray:
            return CFValue::dictionary({ { "Spaces", CFValue::array() } });
        case ManagedSpacesAnswer::ArrayOfNonDictionaries:
            return CFValue::array({ CFValue(1), CFValue(2) });
        case ManagedSpacesAnswer::Normal:
            break;
        }
        return managedDisplaySpaces();
    });
}

// The window number of a window element, and elements by remote token.
void SimDesktop::registerAccessibilityFunctions()
{
    auto& hiServices = m_frameworks[std::string(hiServicesPath)].symbols;
    add<fn::AXUIElementGetWindow>(hiServices, [this](AXUIElement element, CGWindowID* out) {
        countPrivateCall(fn::AXUIElementGetWindow::name);
        // Does not settle; it goes straight to the accessibility simulation.
        return m_accessibility->getWindow(element, out);
    });
    add<fn::AXUIElementCreateWithRemoteToken>(hiServices, [this](const CFValue& token) -> std::optional<AXUIElement> {
        settle();
        countPrivateCall(fn::AXUIElementCreateWithRemoteToken::name);
        // Counted apart from the private-call tally, so tests can see how many tokens were probed.
        ++m_counters.remoteTokenProbes;
        return elementForRemoteToken(token);
    });
}

CFValue SimDesktop::spacesOfWindows(std::int32_t selector, const CFValue& windows)
{
    CFValue out = CFValue::array();
    // Selector 0 answers an empty array whatever windows are asked about.
    if (selector == 0)
        return out;
    for (const auto number : windows.uint32Elements()) {
        if (const auto* w = window(number)) {
            // Spaces are appended window by window without removing duplicates, so two windows on
            // one space give its id twice.
            for (const auto id : w->spaces)
                out.append(CFValue(id));
        }
    }
    return out;
}

// A display is named by its UUID, the primary also by "Main".
bool SimDesktop::isDisplayAnimating(std::string_view name)
{
    const auto all = displays();
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Index 0 is the primary, so "Main" matches only the first display that displays()
        // returns; a display without a UUID can be named only that way.
        const bool named = (all[i]->uuid && all[i]->uuid->toString() == name) || (i == 0 && name == "Main");
        if (named)
            return all[i]->animating;
    }
    return false;
}

// A remote token is 20 bytes: the process identifier (4, little-endian), 4 bytes the token
// ignores, the magic number (4), and the element identifier within the process (8).
std::optional<AXUIElement> SimDesktop::elementForRemoteToken(const CFValue& token)
{
    const auto* bytes = token.asData();
    if (!bytes || bytes->size() != 20)
        return std::nullopt;
    // Reads size bytes from offset, least significant first: bytes 01 02 read with size 2 give
    // 0x0201.
    const auto read = [&](std::size_t offset, std::size_t size) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value |= std::uint64_t((*bytes)[offset + i]) << (8 * i);
        return value;
    };
    if (read(8, 4) != remoteTokenMagic)
        return std::nullopt;
    // Goes through uint32 before int32, so bytes FF FF FF FF give pid -1.
    const auto pid = std::int32_t(std::uint32_t(read(0, 4)));
    const auto elementID = read(12, 8);
    const auto* app = application(pid);
    // Unknown or terminated processes yield no element even when the token is well formed.
    if (!app || app->isTerminated)
        return std::nullopt;
    for (const auto& [number, w] : m_windows) {
        if (w.pid == pid && w.elementID == elementID)
            return w.element;
    }
    // Any other identifier of a running application names some element that is no window.
    auto& other = m_otherElements[{ pid, elementID }];
    if (!other)
        other = newElement({ pid, std::nullopt, true });
    return other;
}

} // namespace kavelo::sim
