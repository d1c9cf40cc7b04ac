#include "base/ThreadHeap.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <thread>

#if defined(__GLIBC__)
#include <unistd.h>

// The end of the program's own data, where the main heap begins (with a random gap).
extern "C" char end; // NOLINT(readability-identifier-naming): the linker's name
#endif

namespace kavelo {

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool ownAllocator = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool ownAllocator = false;
#else
constexpr bool ownAllocator = true;
#endif
#else
constexpr bool ownAllocator = true;
#endif

// How many threads are started in turn for one piece of work before it runs where it is: the
// heaps are given round, so the next thread has another.
constexpr int attempts = 3;

void runOff(const std::function<void()>& work, int left)
{
    if (left == 0 || !allocatesFromMainHeap()) {
        work();
        return;
    }
    std::exception_ptr failure;
    try {
        std::thread([&] {
            try {
                runOff(work, left - 1);
            } catch (...) {
                failure = std::current_exception();
            }
        }).join();
    } catch (const std::system_error&) {
        work(); // no thread to be had: here, on the main heap
        return;
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

bool allocatesFromMainHeap()
{
#if defined(__GLIBC__)
    if constexpr (!ownAllocator)
        return false;
    // A block small enough for any heap, and the first this thread takes of its size: a new
    // thread's cache of freed blocks is empty, so it comes from the heap the thread was given.
    // The main heap lies between the program's data and its break; the other heaps are mapped
    // elsewhere.
    void* probe = std::malloc(48); // NOLINT(cppcoreguidelines-no-malloc): the C library's heap itself
    const auto at = reinterpret_cast<std::uintptr_t>(probe);
    const bool main
        = probe && at >= reinterpret_cast<std::uintptr_t>(&end) && at < reinterpret_cast<std::uintptr_t>(::sbrk(0));
    std::free(probe); // NOLINT(cppcoreguidelines-no-malloc)
    return main;
#else
    return false;
#endif
}

void runOffMainHeap(const std::function<void()>& work)
{
    runOff(work, attempts);
}

} // namespace kavelo
