#include "engine/windows/Deadline.h"

#include <chrono>

namespace kavelo::Deadline {

Timestamp after(double seconds)
{
    constexpr double longest = 100.0 * 365 * 24 * 3600;
    if (!(seconds > 0))
        seconds = 0;
    if (seconds > longest)
        seconds = longest;
    return Timestamp::now() + std::chrono::duration_cast<Timestamp::Duration>(std::chrono::duration<double>(seconds));
}

bool passed(Timestamp deadline)
{
    return !(Timestamp::now() < deadline);
}

} // namespace kavelo::Deadline
