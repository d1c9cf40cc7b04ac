#include "engine/adapters/BrowserRestorePlan.h"

#include "engine/model/ChromiumURLCodec.h"

#include <algorithm>
#include <unordered_set>

namespace kavelo::BrowserRestorePlan {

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

        const ContextWindow* receiver = nullptr;
        for (const ContextWindow& candidate : live) {
            if (!candidate.sourceWindowIndex || used.contains(*candidate.sourceWindowIndex) || candidate.urls.empty())
                continue;
            const std::unordered_set<std::string> shown = [&] {
                std::unordered_set<std::string> texts;
                for (const Url& url : candidate.urls)
                    texts.insert(url.text());
                return texts;
            }();
            const bool sharesOne = std::any_of(
                candidates.begin(), candidates.end(), [&](const Url& url) { return shown.contains(url.text()); });
            if (sharesOne) {
                receiver = &candidate;
                break;
            }
        }
        if (receiver) {
            used.insert(*receiver->sourceWindowIndex);
            matched.push_back(Step { receiver->sourceWindowIndex, std::move(fresh) });
        } else {
            pending.push_back(std::move(fresh));
        }
    }

    std::vector<Step> steps = std::move(matched);
    for (std::vector<Url>& urls : pending) {
        std::optional<std::int64_t> target;
        if (!live.empty()) {
            for (const ContextWindow& candidate : live) {
                if (candidate.sourceWindowIndex && candidate.urls.empty()
                    && !used.contains(*candidate.sourceWindowIndex)) {
                    target = candidate.sourceWindowIndex;
                    break;
                }
            }
            // A live window takes at most one saved window: once every one has been given, each
            // further saved window opens a window of its own.
            if (!target && reuseExistingWindow) {
                for (const ContextWindow& candidate : live) {
                    if (candidate.sourceWindowIndex && !used.contains(*candidate.sourceWindowIndex)) {
                        target = candidate.sourceWindowIndex;
                        break;
                    }
                }
            }
        }
        if (target)
            used.insert(*target);
        steps.push_back(Step { target, std::move(urls) });
    }
    return steps;
}

} // namespace kavelo::BrowserRestorePlan
