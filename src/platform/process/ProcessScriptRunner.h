#pragma once

#include "platform/ScriptRunner.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kavelo::platform {

// Runs each script in a child process of the system's script host: `executable`, then
// `arguments`, then the script as the last argument ("/usr/bin/osascript -e <script>" by
// default). One child per script, never reused; any number may run at once.
//
// The child gets its own process group, inherits standard input and the environment, and writes
// into two pipes that a background thread drains together (so output of any size never blocks
// the child) until the child has ended. The waiting happens on that thread; the outcome is posted
// back to the caller's executor as outside work, so a virtual-time executor does not move its
// clock while a child runs. For the same reason the time-out is measured in real time (the
// steady clock), not on the executor's clock: it bounds a real process.
//
// The first outcome wins: the child's end (with all its output), the time-out, the caller's
// cancellation, or a failure to start it. On a time-out or a cancellation the caller gets its
// answer at once; the child's process group is then sent SIGTERM and, if the child has not ended
// `terminationGrace` later, SIGKILL. The child is always waited for (no zombie is left), and its
// pipes are closed as soon as it has ended and they are drained. The runner holds the caller's
// executor (as outstanding outside work) until then. A cancelled task never starts a child.
//
// Output is bounded: once both streams together pass `maximumOutput` bytes, the run fails with
// outputTooLargeDescription and the child is ended as on a time-out.
class ProcessScriptRunner final : public ScriptRunner {
public:
    struct Configuration {
        std::string executable = "/usr/bin/osascript";
        std::vector<std::string> arguments { "-e" };
        std::chrono::milliseconds terminationGrace { 2000 };
        std::size_t maximumOutput = std::size_t { 64 } * 1024 * 1024;
    };

    static constexpr std::string_view outputTooLargeDescription = "Automation returned too much output.";

    ProcessScriptRunner();
    explicit ProcessScriptRunner(Configuration configuration);

    const Configuration& configuration() const noexcept { return m_configuration; }

    // A child that cannot be started gives std::system_error (the error of posix_spawn).
    async::Task<script::Reply> run(std::string script, script::Seconds timeout) override;

private:
    Configuration m_configuration;
};

// This computer's script host: one ProcessScriptRunner with the default configuration, made on
// first use and shared by everyone. Safe from any thread.
std::shared_ptr<ProcessScriptRunner> processScriptRunner();

} // namespace kavelo::platform
