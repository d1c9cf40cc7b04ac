#pragma once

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

} // namespace kavelo::app
