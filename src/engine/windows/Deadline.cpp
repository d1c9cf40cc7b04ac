#include "engine/windows/Deadline.h"

#include <algorithm>
#include <chrono>

namespace kavelo::Deadline {

Timestamp after(std::chrono::nanoseconds timeout)
{
    // A hundred years: far enough never to pass, near enough not to overflow the clock.
    constexpr auto longest = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::hours(24 * 365 * 100));
    timeout = std::clamp(timeout, std::chrono::nanoseconds::zero(), longest);
    return Timestamp::now() + std::chrono::duration_cast<Timestamp::Duration>(timeout);
}

bool passed(Timestamp deadline)
{
    return !(Timestamp::now() < deadline);
}

} // namespace kavelo::Deadline
