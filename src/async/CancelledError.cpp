/*
 * Gives CancelledError one fixed message for what().
 */
#include "async/CancelledError.h"

namespace kavelo::async {

const char* CancelledError::what() const noexcept
{
    return "The operation was cancelled.";
}

} // namespace kavelo::async
