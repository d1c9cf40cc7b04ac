#pragma once

#include "engine/adapters/ScriptRunner.h"

namespace kavelo::sim {

class SimScriptHost;

// Carries the integrations' scripts to the simulated desktop's script host: installed as the
// script runner (AppleScript::setRunner or AppleScript::ScopedRunner) wherever the simulated
// desktop is the platform. Everything happens on the executor's clock: a script takes its
// application's reply time; one whose application does not answer within the time-out fails
// with "Automation timed out." at the time-out; a cancelled task gets the cancellation error at
// once and the script has no effect. The host's output is read as the system host's would be
// (AppleScript::interpret). The host must outlive the runs.
class SimScriptRunner final : public ScriptRunner {
public:
    explicit SimScriptRunner(SimScriptHost& host);

    async::Task<AppleScript::Reply> run(std::string script, AppleScript::Seconds timeout) override;

private:
    SimScriptHost* m_host;
};

} // namespace kavelo::sim
