#pragma once

#include "engine/adapters/ContextAdapter.h"
#include "engine/adapters/UnavailableAdapter.h"

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The registry of integrations, built once on first use and never changed afterwards.
namespace kavelo::Adapters {

// One adapter of each kind, in the fixed order "finder", "chromium", "safari": the order in which
// the settings list them and in which adapter() tries them. They live as long as the process.
const std::vector<const ContextAdapter*>& all();

// The integrations this build knows but cannot offer (none).
const std::vector<UnavailableAdapter>& unavailable();

// The first adapter of all(), in order, whose id is in `enabled` and that serves
// `bundleIdentifier`; none (nullptr) when there is none, always for an empty set. Comparisons
// are exact, letter case included.
const ContextAdapter* adapter(std::string_view bundleIdentifier, const std::set<std::string, std::less<>>& enabled);

// The same rule over `candidates` in their order.
const ContextAdapter* adapter(const std::vector<const ContextAdapter*>& candidates, std::string_view bundleIdentifier,
    const std::set<std::string, std::less<>>& enabled);

} // namespace kavelo::Adapters
