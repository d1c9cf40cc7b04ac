#include "engine/adapters/BrowserRestorePlan.h"

#include "engine/model/ChromiumURLCodec.h"

#include <algorithm>
#include <unordered_set>

namespace kavelo::BrowserRestorePlan {

namespace {

// The first live window not yet given that shows one of the saved window's addresses.
const ContextWindow* sharingWindow(const std::vector<Url>& candidates, const std::vector<ContextWindow>& live,
    const std::unordered_set<std::int64_t>& used)
{
    for (const ContextWindow& candidate : live) {
        if (!candidate.sourceWindowIndex || used.contains(*candidate.sourceWindowIndex) || candidate.urls.empty())
            continue;
        std::unordered_set<std::string> shown;
        for (const Url& url : candidate.urls)
            shown.insert(url.text());
        const bool sharesOne = std::any_of(
            candidates.begin(), candidates.end(), [&](const Url& url) { return shown.contains(url.text()); });
        if (sharesOne)
            return &candidate;
    }
    return nullptr;
}

// The live window a saved window that shares nothing goes to: an empty one not yet given, else
// (when reusing) any one not yet given; none, and it opens a window of its own.
std::optional<std::int64_t> freeWindow(
    const std::vector<ContextWindow>& live, const std::unordered_set<std::int64_t>& used, bool reuseExistingWindow)
{
    for (const ContextWindow& candidate : live) {
        if (candidate.sourceWindowIndex && candidate.urls.empty() && !used.contains(*candidate.sourceWindowIndex))
            return candidate.sourceWindowIndex;
    }
    // A live window takes at most one saved window: once every one has been given, each further
    // saved window opens a window of its own.
    if (reuseExistingWindow) {
        for (const ContextWindow& candidate : live) {
            if (candidate.sourceWindowIndex && !used.contains(*candidate.sourceWindowIndex))
                return candidate.sourceWindowIndex;
        }
    }
    return std::nullopt;
}

} // namespace

std::vector<Step> make(
    const std::vector<ContextWindow>& saved, const std::vector<ContextWindow>& live, bool reuseExistingWindow)
{
    std::unordered_set<std::string> seen;
    for (const ContextWindow& window : live) {
        for (const Url& url : window.urls)
            seen.insert(url.text());
    }

    std::unordered_set<std::int64_t> used;
    std::vector<Step> matched;
    std::vector<std::vector<Url>> pending;

    for (const ContextWindow& window : saved) {
        const std::vector<Url> candidates = ChromiumURLCodec::decode(window.urls);
        std::vector<Url> fresh;
        for (const Url& url : candidates) {
            if (seen.insert(url.text()).second)
                fresh.push_back(url);
        }
        if (fresh.empty())
            continue;

        const ContextWindow* receiver = sharingWindow(candidates, live, used);
        if (receiver) {
            used.insert(*receiver->sourceWindowIndex);
            matched.push_back(Step { receiver->sourceWindowIndex, std::move(fresh) });
        } else {
            pending.push_back(std::move(fresh));
        }
    }

    std::vector<Step> steps = std::move(matched);
    for (std::vector<Url>& urls : pending) {
        const std::optional<std::int64_t> target = freeWindow(live, used, reuseExistingWindow);
        if (target)
            used.insert(*target);
        steps.push_back(Step { target, std::move(urls) });
    }
    return steps;
}

} // namespace kavelo::BrowserRestorePlan
