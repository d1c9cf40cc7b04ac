/*
 * Holds one native tab's optional title and document address; two tabs are equal only when both
 * fields are equal.
 */
#pragma once

#include "base/Url.h"

#include <optional>
#include <string>

namespace kavelo {

// One native tab of a window.
struct TabSnapshot {
    std::optional<std::string> title;
    std::optional<Url> documentURL;

    TabSnapshot() = default;
    TabSnapshot(std::optional<std::string> title, std::optional<Url> documentURL)
        : title(std::move(title))
        , documentURL(std::move(documentURL))
    {
    }

    friend bool operator==(const TabSnapshot&, const TabSnapshot&) = default;
};

} // namespace kavelo
