#include "engine/adapters/SafariPrivacy.h"

#include "base/Clock.h"
#include "engine/windows/Accessibility.h"
#include "engine/windows/DesktopSpaces.h"
#include "platform/Platform.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kavelo::SafariPrivacy {

using platform::AXUIElement;

namespace {

class Walk {
public:
    explicit Walk(MonotonicTime deadline)
        : m_ax(platform::current().accessibility())
        , m_deadline(deadline)
    {
    }

    bool expired() const { return !(Clock::current().monotonicNow() < m_deadline); }

    // Gives `element` the time that is left as its messaging time-out; false when none is left.
    bool prepare(AXUIElement element)
    {
        const auto left = std::chrono::duration<double>(m_deadline - Clock::current().monotonicNow()).count();
        if (!(left > 0))
            return false;
        m_ax.setMessagingTimeout(element, static_cast<float>(std::max(left, 0.001)));
        return true;
    }

    // Each read may wait at most for the time that is left; none is made once it has run out.
    platform::AXCopyResult read(AXUIElement element, std::string_view attribute)
    {
        if (!prepare(element))
            return {};
        return m_ax.copyAttributeValue(element, attribute);
    }

    // The window-server number of a window element, asked with the time that is left.
    std::optional<std::uint32_t> windowID(AXUIElement window)
    {
        if (!prepare(window))
            return std::nullopt;
        return DesktopSpaces::windowID(window);
    }

    std::vector<AXUIElement> elements(AXUIElement element, std::string_view attribute)
    {
        const auto result = read(element, attribute);
        if (const auto* list = result.as<std::vector<AXUIElement>>())
            return *list;
        return {};
    }

    std::optional<std::string> text(AXUIElement element, std::string_view attribute)
    {
        const auto result = read(element, attribute);
        if (const auto* value = result.as<std::string>())
            return *value;
        return std::nullopt;
    }

    bool normalField(AXUIElement element, int depth)
    {
        if (depth >= depthLimit || expired())
            return false;
        const auto identifier = text(element, "AXIdentifier");
        const auto description = text(element, "AXDescription");
        if (identifier == addressFieldIdentifier && description == addressFieldDescription)
            return true;
        for (const AXUIElement child : elements(element, "AXChildren")) {
            if (normalField(child, depth + 1))
                return true;
            if (expired())
                return false;
        }
        return false;
    }

    bool isVerified(AXUIElement window)
    {
        std::vector<AXUIElement> toolbars;
        for (const AXUIElement child : elements(window, "AXChildren")) {
            if (expired())
                return false;
            if (text(child, "AXRole") == std::optional<std::string>("AXToolbar"))
                toolbars.push_back(child);
        }
        for (const AXUIElement toolbar : toolbars) {
            if (normalField(toolbar, 0))
                return true;
            if (expired())
                return false;
        }
        return false;
    }

private:
    platform::AccessibilityAPI& m_ax;
    MonotonicTime m_deadline;
};

// The check over the windows the application lists, then the ones of `held` it does not list.
Verification checkWith(std::int32_t pid, const std::vector<AXUIElement>& held)
{
    Walk walk(Clock::current().monotonicNow() + budget);
    auto& ax = platform::current().accessibility();
    const AXUIElement application = ax.createApplication(pid);
    ax.setMessagingTimeout(application, applicationTimeout);

    Verification result;
    std::vector<AXUIElement> windows;
    const auto listed = ax.copyAttributeValue(application, "AXWindows");
    if (const auto* list = listed.as<std::vector<AXUIElement>>())
        windows = *list;
    result.windowCount = windows.size();
    const auto add = [&windows](AXUIElement window) {
        if (std::find(windows.begin(), windows.end(), window) == windows.end())
            windows.push_back(window);
    };
    for (const AXUIElement window : held)
        add(window);
    // Safari does not list its windows on a desktop that is not shown (one put back there by a
    // restore, or opened there): the window server names them, and their elements, recovered,
    // are checked like the listed ones. Left out, such a window would be skipped by every capture
    // until it is shown again.
    std::set<std::uint32_t> known;
    for (const AXUIElement window : windows) {
        if (const auto id = walk.windowID(window))
            known.insert(*id);
    }
    if (!walk.expired()) {
        std::set<std::uint32_t> hidden;
        for (const auto& candidate : Accessibility::hiddenWindows(pid, known))
            hidden.insert(candidate.windowID);
        for (const AXUIElement window : DesktopSpaces::recoverWindowElements(pid, hidden))
            add(window);
    }
    for (const AXUIElement window : windows) {
        if (walk.expired())
            break;
        if (!walk.isVerified(window))
            continue;
        if (const auto id = DesktopSpaces::windowID(window))
            result.normalWindowIDs.insert(*id);
    }
    return result;
}

} // namespace

Verification check(std::int32_t pid)
{
    return checkWith(pid, {});
}

std::set<std::uint32_t> normalWindowIDs(std::int32_t pid)
{
    return check(pid).normalWindowIDs;
}

std::set<std::uint32_t> normalWindowIDs(std::int32_t pid, const std::vector<AXUIElement>& held)
{
    return checkWith(pid, held).normalWindowIDs;
}

} // namespace kavelo::SafariPrivacy
