/*
 * Builds Error values for file failures and POSIX errno codes, each carrying a domain, a code and
 * a readable description.
 */
#include "base/Error.h"

#include <system_error>

namespace kavelo {

Error::Error(Domain domain, int code, std::string description)
    : m_domain(domain)
    , m_code(code)
    , m_description(std::move(description))
{
}

Error Error::fileNoSuchFile()
{
    return Error(Domain::File, fileNoSuchFileCode, "The file doesn\u2019t exist.");
}

Error Error::fileReadCorruptFile(std::string description)
{
    return Error(Domain::File, fileReadCorruptFileCode, std::move(description));
}

Error Error::fileSystem(int errnoValue, std::string_view context)
{
    // The text comes from the generic category. A non-empty context is put in front with ": ", so
    // context "open" gives "open: " followed by that message.
    std::string text = std::generic_category().message(errnoValue);
    if (!context.empty())
        text = std::string(context) + ": " + text;
    return Error(Domain::Posix, errnoValue, std::move(text));
}

} // namespace kavelo
