#pragma once

#include "async/Task.h"
#include "platform/ScriptReply.h"

#include <string>

namespace kavelo::platform {

// The script host: carries out automation scripts. Platform::scriptRunner() is the platform's
// (by default a ProcessScriptRunner, a child process of the system's script host); the simulated
// desktop has one that answers in the process. A runner throws async::CancelledError when the
// calling task is cancelled (and then ends the script), script::Failure for a time-out
// (script::timedOutDescription), a failed script or unreadable output, and gives the reply
// otherwise. run() is called on the executor's thread; one runner may serve any number of runs
// at once.
class ScriptRunner {
public:
    virtual ~ScriptRunner() = default;

    // Parameters by value: the coroutine keeps them for the whole run.
    virtual async::Task<script::Reply> run(std::string script, script::Seconds timeout) = 0;
};

} // namespace kavelo::platform
