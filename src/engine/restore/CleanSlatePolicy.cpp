/*
 * Answers by a chain of exclusions, each returning false; only an application that passes all five
 * checks may be hidden or quit.
 */
#include "engine/restore/CleanSlatePolicy.h"

#include "base/Version.h"
#include "platform/KnownIdentifiers.h"

namespace kavelo::CleanSlatePolicy {

bool shouldAffect(std::string_view bundleIdentifier, bool isRegular,
    const std::set<std::string, std::less<>>& savedBundleIdentifiers,
    const std::optional<std::string>& ownRunningBundleIdentifier)
{
    if (!isRegular)
        return false;
    if (savedBundleIdentifiers.contains(bundleIdentifier))
        return false;
    if (bundleIdentifier == platform::finderBundleIdentifier)
        return false;
    if (bundleIdentifier == kBundleIdentifier)
        return false;
    // CleanSlate passes no running identifier, so there only the built-in one shields this
    // program.
    if (ownRunningBundleIdentifier && *ownRunningBundleIdentifier == bundleIdentifier)
        return false;
    return true;
}

} // namespace kavelo::CleanSlatePolicy
