#pragma once

#include "platform/ScriptRunner.h"

namespace kavelo::sim {

class SimScriptHost;

// Carries the integrations' scripts to the simulated desktop's script host: the desktop's script
// runner while the host exists (the host installs it). Everything happens on the executor's clock: a script takes its
// application's reply time; one whose application does not answer within the time-out fails
// with "Automation timed out." at the time-out; a cancelled task gets the cancellation error at
// once and the script has no effect. The host's output is read as the system host's would be
// (platform::script::interpret). The host must outlive the runs.
class SimScriptRunner final : public platform::ScriptRunner {
public:
    explicit SimScriptRunner(SimScriptHost& host);

    async::Task<platform::script::Reply> run(std::string script, platform::script::Seconds timeout) override;

private:
    SimScriptHost* m_host;
};

} // namespace kavelo::sim
