/*
 * Makes each engine logger once, on its first call, under the bundle-identifier subsystem, and
 * returns that same instance on every later call.
 */
#include "engine/Log.h"

#include <string>

namespace kavelo::Log {

const platform::Logger& capture()
{
    static const platform::Logger logger(std::string(subsystem), "capture");
    return logger;
}

const platform::Logger& restore()
{
    static const platform::Logger logger(std::string(subsystem), "restore");
    return logger;
}

} // namespace kavelo::Log
