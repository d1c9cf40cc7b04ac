#pragma once

#include <functional>
#include <memory>

namespace kavelo::async {

namespace detail {
struct ExecutorLink;
}

// One piece of work an executor is waiting for that finishes on another thread. It counts as
// outstanding from Executor::beginExternalWork() until finish() or destruction; finish() may be
// called from any thread, even after the executor is gone (then nothing is posted). Move-only.
class ExternalWork {
public:
    ExternalWork() noexcept = default;
    ExternalWork(ExternalWork&&) noexcept = default;
    ExternalWork& operator=(ExternalWork&& other) noexcept;
    ExternalWork(const ExternalWork&) = delete;
    ExternalWork& operator=(const ExternalWork&) = delete;
    ~ExternalWork();

    bool isOpen() const noexcept { return static_cast<bool>(m_link); }
    // Posts `then` (if any) to the executor and ends the work in the same step, so that an
    // executor on virtual time sees either the work outstanding or its completion queued.
    // Returns false when the work was already finished.
    bool finish(std::function<void()> then = {});

private:
    friend class Executor;
    explicit ExternalWork(std::shared_ptr<detail::ExecutorLink> link) noexcept
        : m_link(std::move(link))
    {
    }

    std::shared_ptr<detail::ExecutorLink> m_link;
};

} // namespace kavelo::async
