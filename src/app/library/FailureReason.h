#pragma once

#include "base/Error.h"

#include <exception>
#include <string>

namespace kavelo::app {

// What a failure that escaped a step of the library's background work says.
inline std::string reasonOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        return thrown.what();
    } catch (...) {
        return "an unknown error";
    }
}

// Whether a failure says that the file it was about is not there.
inline bool isGone(const std::exception& error)
{
    const auto* failure = dynamic_cast<const Error*>(&error);
    return failure && failure->is(Error::Domain::File, Error::fileNoSuchFileCode);
}

} // namespace kavelo::app
