#pragma once

#include "async/Task.h"
#include "platform/ScriptReply.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace kavelo {

// How the integrations talk to other applications: one automation script at a time, sent to the
// platform's script runner (platform::Platform::scriptRunner()), which answers with the script's
// output split into rows. By default that is a platform::ProcessScriptRunner that starts
// "/usr/bin/osascript -e <script>" in a child process; the simulated desktop answers in the process.
namespace AppleScript {

// The reply protocol of the platform's script host.
using platform::script::Failure;
using platform::script::interpret;
using platform::script::Reply;
using platform::script::Row;
using platform::script::Seconds;
using platform::script::splitReply;
using platform::script::timedOutDescription;
using platform::script::unreadableOutputDescription;

// The time-out every integration gives its scripts.
inline constexpr Seconds defaultTimeout { 20.0 };

// Runs `script` on the installed platform's script runner and gives its reply. Throws:
// - async::CancelledError when the calling task is cancelled before or during the run (the
//   runner is not asked at all when the task is already cancelled; a running script is ended);
// - Failure for a time-out ("Automation timed out."), for a script that ends with a non-zero
//   status (its trimmed error output, possibly empty), or for output that is not valid UTF-8;
// - the runner's own error when it cannot start the script (std::system_error for a child
//   process that cannot be started).
// The runner is looked up when the call starts; a platform installed meanwhile serves later calls.
// With the default ProcessScriptRunner a real process runs, so `timeout` is real time (the
// steady clock): a virtual-time executor holds its clock while the child runs.
async::Task<Reply> run(std::string script, Seconds timeout = defaultTimeout);

// `text` as a string literal of the script language: every backslash doubled, then every double
// quote preceded by a backslash, then the whole enclosed in double quotes. Nothing else changes
// (line breaks and tabs pass as they are). A text holding a NUL character cannot reach a script
// intact (the script travels as a C string), so it gives none: the caller must not build that
// script and reports the item as not restorable instead.
std::optional<std::string> string(std::string_view text);

} // namespace AppleScript

} // namespace kavelo
