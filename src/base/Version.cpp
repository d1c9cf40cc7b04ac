/*
 * Gives the program's version text, kept in this one place.
 */
#include "base/Version.h"

namespace kavelo {

std::string_view version()
{
    return "0.1.0";
}

} // namespace kavelo
