#pragma once

#include <functional>

namespace kavelo {

// Which heap of the C library a thread allocates from. The program runs with few heaps (see
// src/main/Launch.h): a thread started once they are all in use shares one of them, the main
// thread's among them. A thread that allocates and frees much on the main thread's heap (a scan's
// reading threads) leaves it thousands of small free blocks, which the main thread then sorts and
// merges in its next larger allocation, in the middle of a frame.

// Whether the calling thread allocates from the main thread's heap (the C library's main arena,
// grown at the program's break). False where that cannot be told (another C library, a
// sanitizer's allocator).
bool allocatesFromMainHeap();

// Runs `work` on the calling thread, or, when the C library gave this thread the main thread's
// heap, on a thread started for it (given the next heap in turn), waited for. For the body of a
// thread that allocates much; never for the main thread. Exceptions from `work` reach the caller.
void runOffMainHeap(const std::function<void()>& work);

} // namespace kavelo
