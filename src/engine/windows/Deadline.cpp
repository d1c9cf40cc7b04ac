#include "engine/windows/Deadline.h"

#include <algorithm>
#include <chrono>

namespace kavelo::Deadline {

namespace {

constexpr double longest = 100.0 * 365 * 24 * 3600; // seconds

} // namespace

Timestamp after(double seconds)
{
    if (!(seconds > 0))
        seconds = 0;
    if (seconds > longest)
        seconds = longest;
    return Timestamp::now() + std::chrono::duration_cast<Timestamp::Duration>(std::chrono::duration<double>(seconds));
}

Timestamp after(std::chrono::nanoseconds timeout)
{
    constexpr auto longestDuration
        = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(longest));
    timeout = std::clamp(timeout, std::chrono::nanoseconds::zero(), longestDuration);
    return Timestamp::now() + std::chrono::duration_cast<Timestamp::Duration>(timeout);
}

bool passed(Timestamp deadline)
{
    return !(Timestamp::now() < deadline);
}

} // namespace kavelo::Deadline
