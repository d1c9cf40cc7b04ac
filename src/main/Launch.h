#pragma once

// What the command `kavelo` (Launcher.cpp) hands the program it starts, `kavelo-program` beside
// it: the C library's allocator settings for the program alone, read when a process starts and
// only then. With them the heap grows in large steps that the kernel backs with huge pages, which
// a start that makes tens of thousands of small records (a large library's list) spends a third
// of its time on otherwise, in page faults. The program puts the person's own settings back
// before it starts anything (restoreEnvironment), so no other program runs with them.

#include <cstdlib>
#include <string>

namespace kavelo::launch {

// The allocator's settings for the program: the heap advised for huge pages and grown 32 MB at a
// time, and at most four heaps (the main thread's and three that the other threads share; see the
// C library's GLIBC_TUNABLES). Each heap a thread opens costs at least one huge page that the
// kernel clears on its first allocation, and the start runs about ten threads before its first
// frame (the display's events, the QML loader, D-Bus, the fonts, the library, the painters), most
// of which allocate little.
inline constexpr const char* programTunables
    = "glibc.malloc.hugetlb=1:glibc.malloc.top_pad=33554432:glibc.malloc.arena_max=4";
// The person's own GLIBC_TUNABLES while the program's are set (empty when they had none).
inline constexpr const char* ownTunablesVariable = "KAVELO_OWN_GLIBC_TUNABLES";
// The command that started the program (the launcher's path), for what starts it again (the
// start at login).
inline constexpr const char* commandVariable = "KAVELO_COMMAND";

// GLIBC_TUNABLES for the program: its own settings, then the person's (a later setting of the
// same name wins, so the person's own choice stays theirs).
inline std::string tunablesFor(const char* own)
{
    std::string tunables = programTunables;
    if (own && *own)
        tunables.append(":").append(own);
    return tunables;
}

// Before starting the program (or anything that should run as it does): GLIBC_TUNABLES with the
// program's settings, and the person's own kept beside them for restoreEnvironment.
inline void setProgramEnvironment()
{
    const char* own = std::getenv("GLIBC_TUNABLES");
    const std::string tunables = tunablesFor(own);
    setenv(ownTunablesVariable, own ? own : "", 1);
    setenv("GLIBC_TUNABLES", tunables.c_str(), 1);
}

// In the program: GLIBC_TUNABLES as the person had it, for the programs it starts. Does nothing
// when the program was not started through the launcher.
inline void restoreEnvironment()
{
    const char* own = std::getenv(ownTunablesVariable);
    if (!own)
        return;
    if (*own)
        setenv("GLIBC_TUNABLES", own, 1);
    else
        unsetenv("GLIBC_TUNABLES");
    unsetenv(ownTunablesVariable);
}

} // namespace kavelo::launch
