#pragma once

#include "async/Executor.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace kavelo::async {

// Blocking work (the model's writes to the disk) run one piece after another on a thread of its
// own, in the order asked for: the second starts when the first has ended. Each piece gives back
// what to do with its result on the executor's thread, which runs there when the piece has ended,
// after the results of the pieces before it (in order). Until then the executor counts the piece
// as outside work, so that an executor on virtual time waits for it before it moves its clock.
class SerialQueue {
public:
    // One piece of work, run on the queue's thread: it must own what it uses and never touch the
    // executor's objects. What it gives back runs on the executor's thread (empty: nothing).
    using Work = std::function<std::function<void()>()>;
    // What to do, on the executor's thread, with what a piece threw instead of giving a result.
    using Failed = std::function<void(std::exception_ptr)>;

    explicit SerialQueue(Executor& executor);
    // Closes the queue (see close()).
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // Queues `work` behind the work asked for before it. Executor thread. When it throws, `failed`
    // gets the exception on the executor's thread, in the place of its result (in order); without
    // `failed`, the exception is thrown again there. Once the queue is closed, the work runs at
    // once on the calling thread, its result is dropped and `failed` gets what it throws.
    void push(Work work, Failed failed = {});
    // Whether work is queued, running or waiting for its result to be applied. Executor thread.
    bool busy() const { return m_unapplied > 0; }
    // Blocks until every queued piece has ended; their results are applied when the executor
    // runs (or by applyEnded()). Executor thread.
    void waitUntilEnded();
    // Applies the results of the pieces that have ended, in order. Executor thread.
    void applyEnded();
    // Blocks until every queued piece has ended, then applies their results. Executor thread.
    void finish()
    {
        waitUntilEnded();
        applyEnded();
    }
    // Lets every queued piece run to its end (their results are dropped) and ends the queue's
    // thread: nothing asked for is lost when the program ends.
    void close();

private:
    struct Job {
        Work work;
        Failed failed;
        ExternalWork outstanding;
    };
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<Job> queued;
        std::deque<std::function<void()>> ended; // results not applied yet, in order
        bool running = false; // a piece runs now
        bool closing = false;
    };

    static void serve(std::shared_ptr<Shared> shared, std::weak_ptr<SerialQueue*> owner);

    Executor& m_executor;
    std::shared_ptr<Shared> m_shared;
    // What a posted result reaches the queue through (the queue does not move).
    std::shared_ptr<SerialQueue*> m_self;
    std::thread m_thread;
    std::size_t m_unapplied = 0;
    bool m_closed = false;
};

} // namespace kavelo::async
