#pragma once

#include "base/Timestamp.h"

#include <chrono>

// Deadlines of the window-system waits, on the wall clock of Clock::current().
namespace kavelo::Deadline {

// Now plus `timeout`; a negative time-out counts as 0, an absurdly long one as a hundred years.
Timestamp after(std::chrono::nanoseconds timeout);

// Whether now is no longer before `deadline`.
bool passed(Timestamp deadline);

} // namespace kavelo::Deadline
