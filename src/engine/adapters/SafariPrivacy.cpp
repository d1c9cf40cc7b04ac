#include "engine/adapters/SafariPrivacy.h"

#include "base/Clock.h"
#include "engine/windows/Accessibility.h"
#include "platform/Platform.h"

#include <algorithm>
#include <string>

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

} // namespace

std::set<std::uint32_t> normalWindowIDs(const std::vector<LiveWindow>& windows)
{
    Walk walk(Clock::current().monotonicNow() + budget);
    std::set<std::uint32_t> normal;
    for (const LiveWindow& window : windows) {
        if (walk.expired())
            break;
        if (window.windowID && walk.isVerified(window.element))
            normal.insert(*window.windowID);
    }
    return normal;
}

std::set<std::uint32_t> normalWindowIDs(std::int32_t pid)
{
    return normalWindowIDs(Accessibility::windows(pid, true));
}

} // namespace kavelo::SafariPrivacy
