#pragma once

#include <exception>

namespace kavelo::async {

// Thrown by a wait (sleep, awaiting a task, an event, outside work, ...) of a task that has been
// cancelled, and by checkCancellation().
class CancelledError : public std::exception {
public:
    const char* what() const noexcept override;
};

} // namespace kavelo::async
