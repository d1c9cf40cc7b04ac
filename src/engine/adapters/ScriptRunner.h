#pragma once

#include "async/Task.h"
#include "engine/adapters/AppleScript.h"

#include <string>

namespace kavelo {

// Carries out automation scripts for AppleScript::run. The default is ProcessScriptRunner (a child
// process of the system's script host); the simulated desktop installs one that answers in the
// process. A runner keeps the contract of AppleScript::run: it throws async::CancelledError when
// the calling task is cancelled (and then ends the script), AppleScript::Failure for a time-out
// (timedOutDescription), a failed script or unreadable output, and gives the reply otherwise.
// run() is called on the executor's thread; one runner may serve any number of runs at once.
class ScriptRunner {
public:
    virtual ~ScriptRunner() = default;

    // Parameters by value: the coroutine keeps them for the whole run.
    virtual async::Task<AppleScript::Reply> run(std::string script, AppleScript::Seconds timeout) = 0;
};

} // namespace kavelo
