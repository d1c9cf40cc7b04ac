#pragma once

#include "base/Error.h"

#include <cerrno>
#include <exception>
#include <string>
#include <string_view>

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

// What the person can do about a file system's failure to write or remove a file, where there is
// something to do: "" for any other failure.
inline std::string_view adviceFor(const std::exception& error)
{
    const auto* failure = dynamic_cast<const Error*>(&error);
    if (!failure || failure->domain() != Error::Domain::Posix)
        return {};
    switch (failure->code()) {
    case ENOSPC:
    case EDQUOT:
        return "Free some space on the disk, then try again.";
    case EROFS:
        return "The disk can only be read: make it writable, then try again.";
    case EACCES:
    case EPERM:
        return "Check that you may change the folder, then try again.";
    case ENAMETOOLONG:
        return "Choose a shorter name, then try again.";
    case EIO:
        return "The disk failed to answer: check it, then try again.";
    default:
        return {};
    }
}

// A failure's description and, after it, what the person can do about it.
inline std::string advised(const std::exception& error)
{
    std::string text = error.what();
    const auto advice = adviceFor(error);
    if (advice.empty())
        return text;
    if (!text.empty() && text.back() != '.')
        text += '.';
    if (!text.empty())
        text += ' ';
    return text.append(advice);
}

} // namespace kavelo::app
