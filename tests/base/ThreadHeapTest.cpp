#include "base/ThreadHeap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace kavelo;

TEST(ThreadHeap, RunsTheWorkOnceAndPassesItsFailureOn)
{
    std::atomic<int> runs { 0 };
    std::thread([&] { runOffMainHeap([&] { ++runs; }); }).join();
    EXPECT_EQ(runs, 1);

    bool thrown = false;
    std::thread([&] {
        try {
            runOffMainHeap([] { throw std::runtime_error("failed"); });
        } catch (const std::runtime_error&) {
            thrown = true;
        }
    }).join();
    EXPECT_TRUE(thrown);
}

namespace {

// In a process allowed two heaps (the main thread's and one more) while another thread holds the
// second: whether a new thread's work ran on the main heap, run as is or through runOffMainHeap.
// Exits with 0 when the plain thread shared the main heap and the other did not.
[[noreturn]] void shareTwoHeaps()
{
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    bool done = false;
    // The second heap, held for the whole test (a thread keeps the heap it was given).
    std::thread holder([&] {
        void* block = std::malloc(64); // NOLINT(cppcoreguidelines-no-malloc)
        std::unique_lock lock(mutex);
        holding = true;
        changed.notify_all();
        changed.wait(lock, [&] { return done; });
        std::free(block); // NOLINT(cppcoreguidelines-no-malloc)
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return holding; });
    }
    // Both heaps are in use: the next thread is given one of them in turn, the main heap first.
    bool plainOnMain = false;
    std::thread([&] { plainOnMain = allocatesFromMainHeap(); }).join();
    bool movedOnMain = true;
    // The turn has moved on: the main heap comes round again every second thread.
    std::thread([] { (void)allocatesFromMainHeap(); }).join();
    std::thread([&] { runOffMainHeap([&] { movedOnMain = allocatesFromMainHeap(); }); }).join();
    {
        const std::lock_guard lock(mutex);
        done = true;
    }
    changed.notify_all();
    holder.join();
    std::_Exit(plainOnMain && !movedOnMain ? 0 : 1);
}

} // namespace

TEST(ThreadHeap, WorkOfAThreadGivenTheMainHeapMovesToAnotherThread)
{
    if (!allocatesFromMainHeap())
        GTEST_SKIP() << "this allocator's heaps cannot be told apart (a sanitizer's)";
    // The child is the test program started again, with the C library's heaps limited to two.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::setenv("GLIBC_TUNABLES", "glibc.malloc.arena_max=2", 1); // read as the child starts
    EXPECT_EXIT(shareTwoHeaps(), testing::ExitedWithCode(0), "");
    ::unsetenv("GLIBC_TUNABLES");
}
