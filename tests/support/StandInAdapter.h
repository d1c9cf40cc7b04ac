#pragma once

#include "async/Async.h"
#include "engine/adapters/ContextAdapter.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace kavelo::testing {

// An integration whose answers a test sets: what its capture and restore return, how long each
// takes, what its restore does to the scene, and whether it throws something other than a
// failure text (which real integrations never do).
class StandInAdapter final : public ContextAdapter {
public:
    struct Calls {
        int captures = 0;
        std::vector<AppContext> restoredSaved;
        std::vector<std::optional<AppContext>> restoredCurrent;
    };

    StandInAdapter(std::string id, std::set<std::string> bundleIdentifiers)
        : m_id(std::move(id))
        , m_bundleIdentifiers(std::move(bundleIdentifiers))
    {
    }

    AdapterCaptureResult captureResult;
    AdapterRestoreResult restoreResult;
    std::chrono::nanoseconds captureTime { 0 };
    std::chrono::nanoseconds restoreTime { 0 };
    std::function<void()> onRestore; // runs when the restore ends
    bool restoreThrows = false;

    const Calls& calls() const { return *m_calls; }

    std::string id() const override { return m_id; }
    std::string name() const override { return m_id; }
    std::set<std::string> bundleIdentifiers() const override { return m_bundleIdentifiers; }
    std::string privacyNote() const override { return {}; }

    async::Task<AdapterCaptureResult> capture(std::string) const override
    {
        ++m_calls->captures;
        if (captureTime.count() > 0)
            co_await async::sleep(captureTime);
        co_return captureResult;
    }

    async::Task<AdapterRestoreResult> restore(
        AppContext saved, std::optional<AppContext> current, std::string) const override
    {
        m_calls->restoredSaved.push_back(saved);
        m_calls->restoredCurrent.push_back(current);
        if (restoreTime.count() > 0)
            co_await async::sleep(restoreTime);
        if (restoreThrows)
            throw std::runtime_error("the integration broke");
        if (onRestore)
            onRestore();
        co_return restoreResult;
    }

private:
    std::string m_id;
    std::set<std::string> m_bundleIdentifiers;
    std::shared_ptr<Calls> m_calls = std::make_shared<Calls>();
};

} // namespace kavelo::testing
