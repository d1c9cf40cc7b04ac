/*
 * Owns the process-wide integration adapters and picks the one that serves an application. all()
 * builds the adapters once through makeAdapters() and exposes plain pointers to them in the same
 * order. adapter() walks such a list and returns the first enabled adapter whose bundle
 * identifiers include the one asked for.
 */
#include "engine/adapters/Adapters.h"

#include "engine/adapters/ChromiumAdapter.h"
#include "engine/adapters/FinderAdapter.h"
#include "engine/adapters/SafariAdapter.h"

#include <memory>

namespace kavelo::Adapters {

namespace {

// The registration point: one adapter of each kind, in this order: "finder", "chromium",
// "safari". Adding an adapter means adding it here, in its place.
std::vector<std::unique_ptr<const ContextAdapter>> makeAdapters()
{
    std::vector<std::unique_ptr<const ContextAdapter>> adapters;
    adapters.push_back(std::make_unique<FinderAdapter>());
    adapters.push_back(std::make_unique<ChromiumAdapter>());
    adapters.push_back(std::make_unique<SafariAdapter>());
    return adapters;
}

} // namespace

const std::vector<const ContextAdapter*>& all()
{
    // `owned` is initialised before `list`, and neither vector changes afterwards, so the pointers
    // in `list` stay valid for the whole process.
    static const std::vector<std::unique_ptr<const ContextAdapter>> owned = makeAdapters();
    static const std::vector<const ContextAdapter*> list = [] {
        std::vector<const ContextAdapter*> pointers;
        pointers.reserve(owned.size());
        for (const auto& adapter : owned)
            pointers.push_back(adapter.get());
        return pointers;
    }();
    return list;
}

const std::vector<UnavailableAdapter>& unavailable()
{
    static const std::vector<UnavailableAdapter> list;
    return list;
}

const ContextAdapter* adapter(std::string_view bundleIdentifier, const std::set<std::string, std::less<>>& enabled)
{
    return adapter(all(), bundleIdentifier, enabled);
}

const ContextAdapter* adapter(const std::vector<const ContextAdapter*>& candidates, std::string_view bundleIdentifier,
    const std::set<std::string, std::less<>>& enabled)
{
    // An empty set gives none at once, without walking the candidates.
    if (enabled.empty())
        return nullptr;
    for (const ContextAdapter* candidate : candidates) {
        if (!enabled.contains(candidate->id()))
            continue;
        // The first match wins, so when two enabled adapters serve the same identifier, the order
        // of `candidates` decides.
        if (candidate->bundleIdentifiers().contains(std::string(bundleIdentifier)))
            return candidate;
    }
    return nullptr;
}

} // namespace kavelo::Adapters
