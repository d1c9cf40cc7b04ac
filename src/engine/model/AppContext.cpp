/*
 * Adds up the address counts of the context's windows; a context with no windows gives zero.
 */
#include "engine/model/AppContext.h"

namespace kavelo {

std::size_t AppContext::urlCount() const
{
    std::size_t count = 0;
    for (const auto& window : windows)
        count += window.urls.size();
    return count;
}

} // namespace kavelo
