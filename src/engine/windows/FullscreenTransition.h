#pragma once

#include "async/Task.h"

#include <chrono>
#include <functional>
#include <optional>

// A retry loop that drives some state to a target and accepts it only when it reads the same three
// times in a row. It knows nothing of windows: it is given how to read the state (true, false or
// undetermined), how to request the target, and how to pause between readings.
namespace kavelo::FullscreenTransition {

using Read = std::function<std::optional<bool>()>;
using Request = std::function<bool()>;
using Pause = std::function<async::Task<void>()>;

// 100 ms on the monotonic clock; ends with a cancellation error when the task is cancelled.
async::Task<void> defaultPause();

// True once three consecutive readings equal `to` within `timeout` (wall clock). The
// target is requested when the first known reading differs, and again (at most three requests in
// all) after three consecutive differing readings and at least `retryDelay` after the
// previous request; an undetermined reading resets both counts. False at the deadline or as soon
// as a request is refused. Cancellation (of the task or from `pause`) ends it with CancelledError.
async::Task<bool> apply(bool to, std::chrono::milliseconds timeout, std::chrono::milliseconds retryDelay, Read read,
    Request request, Pause pause = defaultPause);

} // namespace kavelo::FullscreenTransition
