// The simulated desktop's accessibility interface: trust, application and window elements, the
// elements below a window and those other facilities serve, attribute reads and writes, actions.
#include "platform/sim/SimAccessibility.h"

#include "platform/sim/SimElementProvider.h"

namespace kavelo::sim {

using platform::AXCopyResult;
using platform::AXError;
using platform::AXUIElement;
using platform::AXValue;

// Keeps a reference to the desktop; every call below reads and changes the desktop's state through
// d, so the desktop must outlive this object.
SimDesktop::Accessibility::Accessibility(SimDesktop& desktop)
    : d(desktop)
{
}

bool SimDesktop::Accessibility::isProcessTrusted()
{
    d.settle();
    // Every trust check is counted, whatever it returns, so tests can see how often trust was
    // asked.
    ++d.m_counters.trustChecks;
    return d.m_trusted;
}

bool SimDesktop::Accessibility::isProcessTrustedWithOptions(bool prompt)
{
    d.settle();
    ++d.m_counters.trustChecks;
    // Only an untrusted caller asking for the prompt marks it shown and counts it; each such call
    // counts even while a grant is pending, but scheduleTrustGrant keeps at most one grant queued.
    if (prompt && !d.m_trusted) {
        d.m_trustPromptShown = true;
        ++d.m_trustPrompts;
        d.scheduleTrustGrant();
    }
    return d.m_trusted;
}

void SimDesktop::showTrustSettings()
{
    settle();
    ++m_trustSettingsShown;
    // Opening the settings schedules the same grant as the prompt, but does not mark the prompt as
    // shown.
    if (!m_trusted)
        scheduleTrustGrant();
}

void SimDesktop::scheduleTrustGrant()
{
    // Nothing is scheduled when the scene set no trustPromptGrantsAfter delay, or when a grant is
    // already pending; the flag stops repeated prompts from stacking grants.
    if (!m_options.trustPromptGrantsAfter || m_trustGrantScheduled)
        return;
    m_trustGrantScheduled = true;
    schedule(*m_options.trustPromptGrantsAfter, [](SimDesktop& desktop) {
        // The flag is cleared before granting, so a later prompt can schedule a new grant.
        desktop.m_trustGrantScheduled = false;
        desktop.setTrusted(true);
    });
    settle();
}

AXUIElement SimDesktop::Accessibility::createApplication(std::int32_t pid)
{
    d.settle();
    // The cache in applicationElement returns the same element for a pid on repeated calls; the
    // counter still counts each call.
    ++d.m_counters.applicationElements;
    return d.applicationElement(pid);
}

// This is the shared gate for reads, writes, actions and getWindow. The checks run in order:
// trust, a null element, an unknown element, a dead or missing application, an unresponsive one,
// then a window that no longer exists. target is meaningful only when Success is returned.
AXError SimDesktop::Accessibility::enter(AXUIElement element, const ElementTarget*& target)
{
    d.settle();
    if (!d.m_trusted)
        return AXError::APIDisabled;
    if (!element)
        return AXError::IllegalArgument;
    target = d.target(element);
    if (!target)
        return AXError::InvalidUIElement;
    const auto* app = d.application(target->pid);
    if (!app || app->isTerminated)
        return AXError::InvalidUIElement;
    // An unresponsive application costs the caller the element's messaging timeout in simulated
    // time before CannotComplete is returned. For example, a timeout of 0.5 s blocks for 500000000
    // ns.
    if (!app->responsive) {
        d.block(std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::duration<double>(d.messagingTimeout(element))));
        return AXError::CannotComplete;
    }
    // The element stays registered after its window goes, so old references fail here rather than
    // in the lookup.
    if (target->window && !d.window(*target->window))
        return AXError::InvalidUIElement;
    // A per-call delay is added only when the scene configures a positive one.
    if (d.m_options.accessibilityCallTime.count() > 0)
        d.block(d.m_options.accessibilityCallTime);
    return AXError::Success;
}

AXCopyResult SimDesktop::Accessibility::copyAttributeValue(AXUIElement element, std::string_view attribute)
{
    // The read is counted before the gate, so reads that fail count too.
    ++d.m_counters.attributeReads;
    const ElementTarget* target = nullptr;
    if (const auto error = enter(element, target); error != AXError::Success)
        return { error, std::nullopt };

    const AttributeFault* fault = nullptr;
    AXCopyResult result;
    // Dispatch order is provider, other, a descendant path, the window itself, then the
    // application. Faults apply only to the last two.
    if (target->provider)
        return target->provider->copyAttributeValue(element, attribute);
    if (target->other)
        return { AXError::AttributeUnsupported, std::nullopt };
    if (target->window && !target->path.empty())
        return elementAttribute(*target, attribute);
    if (target->window) {
        const auto& window = *d.window(*target->window);
        if (const auto it = window.faults.find(attribute); it != window.faults.end())
            fault = &it->second;
        // The real value is computed even when a fault will replace it, because wrongType needs
        // its type.
        result = windowAttribute(window, attribute);
    } else {
        if (const auto faults = d.m_applicationFaults.find(target->pid); faults != d.m_applicationFaults.end()) {
            if (const auto it = faults->second.find(attribute); it != faults->second.end())
                fault = &it->second;
        }
        result = applicationAttribute(target->pid, attribute);
    }
    if (fault) {
        // A fault's error takes precedence over everything else; noValue reports success with no
        // value.
        if (fault->error != AXError::Success)
            return { fault->error, std::nullopt };
        if (fault->noValue)
            return { AXError::Success, std::nullopt };
        if (fault->wrongType) {
            // An integer result comes back as text, and any other result, or none, comes back as
            // the integer 7. For example, an AXSize read becomes 7.
            const bool isNumber = result.value && result.value->get<std::int64_t>();
            return { AXError::Success, isNumber ? AXValue("not a number") : AXValue(std::int64_t { 7 }) };
        }
    }
    return result;
}

AXCopyResult SimDesktop::Accessibility::windowAttribute(const SimWindow& window, std::string_view attribute)
{
    const auto ok = [](AXValue value) { return AXCopyResult { AXError::Success, std::move(value) }; };
    // The frame is standardized, so a frame stored with negative size reports a positive size and
    // the matching origin.
    const Rect frame = window.frame.standardized();
    if (attribute == "AXRole")
        return ok("AXWindow");
    if (attribute == "AXSubrole") {
        if (!window.subrole)
            return { AXError::NoValue, std::nullopt };
        return ok(*window.subrole);
    }
    if (attribute == "AXTitle")
        return ok(window.title.value_or(""));
    if (attribute == "AXPosition") {
        // A behaviour-specific origin is reported only while the window is minimized; otherwise
        // the frame's origin is used.
        if (window.minimized && window.behaviour.originWhileMinimized)
            return ok(*window.behaviour.originWhileMinimized);
        return ok(frame.origin);
    }
    if (attribute == "AXSize")
        return ok(frame.size);
    if (attribute == "AXDocument") {
        if (!window.document)
            return { AXError::NoValue, std::nullopt };
        return ok(*window.document);
    }
    if (attribute == "AXMinimized")
        return ok(window.minimized);
    if (attribute == "AXFullScreen")
        return ok(window.fullscreen);
    if (attribute == "AXParent")
        return ok(d.applicationElement(window.pid));
    if (attribute == "AXChildren")
        return ok(children(window.number, {}, window.children));
    return { AXError::AttributeUnsupported, std::nullopt };
}

std::vector<AXUIElement> SimDesktop::Accessibility::children(
    CGWindowID window, const std::vector<std::size_t>& path, const std::vector<SimElement>& nodes)
{
    std::vector<AXUIElement> elements;
    // Each child's path is the parent's path plus its index. For example, path {1} with three
    // nodes gives {1,0}, {1,1} and {1,2}; descendantElement caches these, so repeated reads return
    // the same elements.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        auto childPath = path;
        childPath.push_back(i);
        elements.push_back(d.descendantElement(window, std::move(childPath)));
    }
    return elements;
}

AXCopyResult SimDesktop::Accessibility::elementAttribute(const ElementTarget& target, std::string_view attribute)
{
    const SimElement* node = d.descendant(*target.window, target.path);
    // A path that no longer fits the window's tree, after its children changed, reports the
    // element as invalid.
    if (!node)
        return { AXError::InvalidUIElement, std::nullopt };
    const auto text = [](const std::optional<std::string>& value) {
        if (!value)
            return AXCopyResult { AXError::NoValue, std::nullopt };
        return AXCopyResult { AXError::Success, AXValue(*value) };
    };
    if (attribute == "AXRole")
        return { AXError::Success, AXValue(node->role) };
    if (attribute == "AXIdentifier")
        return text(node->identifier);
    if (attribute == "AXDescription")
        return text(node->description);
    if (attribute == "AXChildren")
        return { AXError::Success, AXValue(children(*target.window, target.path, node->children)) };
    return { AXError::AttributeUnsupported, std::nullopt };
}

AXCopyResult SimDesktop::Accessibility::applicationAttribute(std::int32_t pid, std::string_view attribute)
{
    const auto ok = [](AXValue value) { return AXCopyResult { AXError::Success, std::move(value) }; };
    // The dereference relies on enter having found the application.
    const auto& app = *d.application(pid);
    if (attribute == "AXRole")
        return ok("AXApplication");
    if (attribute == "AXTitle")
        return ok(app.name.value_or(""));
    if (attribute == "AXWindows") {
        std::vector<AXUIElement> elements;
        // Windows are listed in m_stack order, and only those on a space that is shown; windows on
        // other desktops are left out.
        for (const SimWindow* window : d.m_stack) {
            if (window->pid == pid && d.isOnShownSpace(*window))
                elements.push_back(window->element);
        }
        return ok(std::move(elements));
    }
    // Attributes not handled here go to the providers in registration order, and the first answer
    // wins.
    for (auto* provider : d.m_providers) {
        if (auto answer = provider->applicationAttribute(pid, attribute))
            return std::move(*answer);
    }
    return { AXError::AttributeUnsupported, std::nullopt };
}

AXError SimDesktop::Accessibility::setAttributeValue(
    AXUIElement element, std::string_view attribute, const AXValue& value)
{
    ++d.m_counters.attributeWrites;
    const ElementTarget* target = nullptr;
    if (const auto error = enter(element, target); error != AXError::Success)
        return error;
    // Only a window element itself can be written; descendants, provider elements and other
    // elements refuse.
    if (!target->window || target->other || target->provider || !target->path.empty())
        return AXError::AttributeUnsupported;
    auto& window = *d.window(*target->window);
    // Only a fault with an error blocks a write; noValue and wrongType faults affect reads alone.
    if (const auto it = window.faults.find(attribute);
        it != window.faults.end() && it->second.error != AXError::Success)
        return it->second.error;
    return d.writeWindowAttribute(window, attribute, value);
}

AXError SimDesktop::Accessibility::performAction(AXUIElement element, std::string_view action)
{
    ++d.m_counters.actions;
    const ElementTarget* target = nullptr;
    if (const auto error = enter(element, target); error != AXError::Success)
        return error;
    // Provider elements handle all of their own actions; the desktop itself supports only AXRaise
    // on a window element.
    if (target->provider)
        return target->provider->performAction(element, action);
    if (target->window && target->path.empty() && action == "AXRaise") {
        d.raiseWindow(*target->window);
        return AXError::Success;
    }
    return AXError::ActionUnsupported;
}

AXError SimDesktop::Accessibility::setMessagingTimeout(AXUIElement element, float seconds)
{
    ++d.m_counters.messagingTimeouts;
    // !(seconds >= 0) also rejects NaN. This call skips the gate, so it works without trust and on
    // unknown references.
    if (!element || !(seconds >= 0))
        return AXError::IllegalArgument;
    // Zero removes the override, so the element falls back to the default timeout.
    if (seconds == 0)
        d.m_messagingTimeouts.erase(element.reference());
    else
        d.m_messagingTimeouts[element.reference()] = seconds;
    return AXError::Success;
}

AXError SimDesktop::Accessibility::getWindow(AXUIElement element, CGWindowID* out)
{
    const ElementTarget* target = nullptr;
    if (const auto error = enter(element, target); error != AXError::Success)
        return error;
    // Only a window element itself maps to a window number; applications and descendants report
    // Failure.
    if (!target->window || !target->path.empty())
        return AXError::Failure;
    // A null out pointer is accepted, which makes the call just a check.
    if (out)
        *out = *target->window;
    return AXError::Success;
}

// MARK: Elements

void SimDesktop::addElementProvider(SimElementProvider& provider)
{
    m_providers.push_back(&provider);
}

AXUIElement SimDesktop::providedElement(std::int32_t pid, SimElementProvider& provider)
{
    ElementTarget target { pid, std::nullopt, false };
    target.provider = &provider;
    // Provider elements are not cached, so each call registers a new reference.
    return newElement(target);
}

AXUIElement SimDesktop::newElement(ElementTarget target)
{
    // References count up from m_nextElementReference and are not reused here; each target is
    // stored under its reference.
    const AXUIElement element(m_nextElementReference++);
    m_elements[element.reference()] = target;
    return element;
}

AXUIElement SimDesktop::applicationElement(std::int32_t pid)
{
    if (const auto it = m_applicationElements.find(pid); it != m_applicationElements.end())
        return it->second;
    // With no window, the target is the application element.
    const auto element = newElement({ pid, std::nullopt });
    m_applicationElements[pid] = element;
    return element;
}

AXUIElement SimDesktop::descendantElement(CGWindowID window, std::vector<std::size_t> path)
{
    // operator[] inserts an empty element for a new key, which is filled below. When the window is
    // missing, the owner pid becomes 0, and enter then rejects the element unless an application
    // with pid 0 exists.
    auto& element = m_descendants[{ window, path }];
    if (!element) {
        const auto* owner = this->window(window);
        element = newElement({ owner ? owner->pid : 0, window, false, nullptr, std::move(path) });
    }
    return element;
}

const SimElement* SimDesktop::descendant(CGWindowID number, const std::vector<std::size_t>& path)
{
    const auto* owner = window(number);
    // An empty path denotes the window itself, not a descendant, so the result is null.
    if (!owner || path.empty())
        return nullptr;
    const std::vector<SimElement>* level = &owner->children;
    const SimElement* node = nullptr;
    // The path is walked one level per index. For example, {0,2} gives the first child's third
    // child, and any index past the end gives null.
    for (const std::size_t position : path) {
        if (position >= level->size())
            return nullptr;
        node = &(*level)[position];
        level = &node->children;
    }
    return node;
}

const SimDesktop::ElementTarget* SimDesktop::target(AXUIElement element) const
{
    const auto it = m_elements.find(element.reference());
    return it == m_elements.end() ? nullptr : &it->second;
}

float SimDesktop::messagingTimeout(AXUIElement element) const
{
    const auto it = m_messagingTimeouts.find(element.reference());
    // When no override is set, the scene's default messaging timeout is used.
    return it == m_messagingTimeouts.end() ? m_options.defaultMessagingTimeout : it->second;
}

} // namespace kavelo::sim
