#pragma once

// The benchmarks of what the program does run with the program's allocator settings
// (main/Launch.h), which the C library reads only when a process starts: the process starts
// itself again with them, as the command `kavelo` starts the program, so that the figures do not
// depend on how the benchmark was started.

#include "main/Launch.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace kavelo::bench {

// First thing in main(): returns in a process that runs with the program's settings (its
// environment then put back as the program puts it), or false when it could not start again.
inline bool runWithProgramAllocator(char** argv)
{
    if (!std::getenv(launch::ownTunablesVariable)) {
        launch::setProgramEnvironment();
        execv("/proc/self/exe", argv);
        std::perror("cannot start again with the program's allocator settings");
        return false;
    }
    launch::restoreEnvironment();
    return true;
}

} // namespace kavelo::bench
