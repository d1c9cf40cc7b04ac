#pragma once

#include "base/Timestamp.h"

#include <chrono>

// Deadlines of the window-system waits, on the wall clock of Clock::current().
namespace kavelo::Deadline {

// Now plus `seconds`; a negative or non-number time-out counts as 0, an absurdly long one as a
// hundred years.
Timestamp after(double seconds);
// The same for a time-out given as a duration.
Timestamp after(std::chrono::nanoseconds timeout);

// Whether now is no longer before `deadline`.
bool passed(Timestamp deadline);

} // namespace kavelo::Deadline
