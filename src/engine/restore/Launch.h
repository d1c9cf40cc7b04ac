#pragma once

#include "async/Task.h"
#include "base/Url.h"
#include "engine/model/ApplicationSnapshot.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// Bringing one saved application to the point where its windows can be placed: running, with its
// windows shown.
namespace kavelo::Restore {

// What launch() did.
class LaunchState {
public:
    enum class Kind {
        running, // pid(): an instance ran, and nothing was asked of it
        launched, // pid(): the platform started it, or answered a new-window request
        failed, // message(): the platform refused to open it; the final text for the report
        notInstalled, // no location of the application could be found
    };

    static LaunchState running(std::int32_t pid) { return LaunchState(Kind::running, pid, {}); }
    static LaunchState launched(std::int32_t pid) { return LaunchState(Kind::launched, pid, {}); }
    static LaunchState failed(std::string message) { return LaunchState(Kind::failed, 0, std::move(message)); }
    static LaunchState notInstalled() { return LaunchState(Kind::notInstalled, 0, {}); }

    Kind kind() const { return m_kind; }
    std::int32_t pid() const { return m_pid; } // 0 for failed and notInstalled
    const std::string& message() const { return m_message; } // empty unless failed

    friend bool operator==(const LaunchState&, const LaunchState&) = default;

private:
    LaunchState(Kind kind, std::int32_t pid, std::string message)
        : m_kind(kind)
        , m_pid(pid)
        , m_message(std::move(message))
    {
    }

    Kind m_kind;
    std::int32_t m_pid;
    std::string m_message;
};

struct LaunchOutcome {
    std::string bundleIdentifier; // the saved application's
    LaunchState state;

    friend bool operator==(const LaunchOutcome&, const LaunchOutcome&) = default;
};

// The bundle identifier of the terminal that is asked for a new instance rather than a new window.
inline constexpr const char* newInstanceBundleIdentifier = "com.corvane.ghostty";

// Starts the application when no instance runs; asks a running instance that shows no window at
// all (neither to accessibility nor to the window server) for a new one when windows were saved;
// otherwise leaves it as it is. Opens without activating. Waits as long as the platform takes to
// answer, whether or not the task is cancelled meanwhile; never fails.
async::Task<LaunchOutcome> launch(ApplicationSnapshot application);

// The saved location when it is a file location that exists and holds the application with the
// saved bundle identifier, else where the platform says that application is installed; none when
// neither.
std::optional<Url> applicationURL(const ApplicationSnapshot& application);

// Waits until the process shows an accessible window and then until the number of its windows has
// stayed the same for `settle`, within `timeout` in all; polls every 0.15 s, then every 0.25 s.
// Ends quietly at the deadline, and soon after the task is cancelled.
async::Task<void> waitForWindowPresence(
    std::int32_t pid, std::chrono::milliseconds timeout, std::chrono::milliseconds settle);

} // namespace kavelo::Restore
