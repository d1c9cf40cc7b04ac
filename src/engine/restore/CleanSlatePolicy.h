#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

// Which running applications a clean slate may hide or quit.
namespace kavelo::CleanSlatePolicy {

// True when a clean slate may hide or quit the application with `bundleIdentifier`. Never for an
// application whose activation policy is not regular, one saved in the workspace
// (`savedBundleIdentifiers`), the file manager ("com.apple.finder"), or this program itself:
// neither under its built-in bundle identifier nor under the one its running bundle reports
// (`ownRunningBundleIdentifier`, when known). All comparisons are exact.
bool shouldAffect(std::string_view bundleIdentifier, bool isRegular,
    const std::set<std::string, std::less<>>& savedBundleIdentifiers,
    const std::optional<std::string>& ownRunningBundleIdentifier);

} // namespace kavelo::CleanSlatePolicy
