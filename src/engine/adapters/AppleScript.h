#pragma once

#include "async/Task.h"

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavelo {

class ScriptRunner;

// How the integrations talk to other applications: one automation script at a time, sent to the
// installed script runner, which answers with the script's output split into rows.
//
// By default the runner is a ProcessScriptRunner that starts "/usr/bin/osascript -e <script>" in
// a child process. Another runner (the simulated desktop's in-process script host, a test double)
// is installed with setRunner() or ScopedRunner.
namespace AppleScript {

// A script that could not be carried out: it timed out, it failed (with its own error text, which
// may be empty), or its output could not be read. description() is the whole content.
class Failure : public std::exception {
public:
    explicit Failure(std::string description)
        : m_description(std::move(description))
    {
    }
    const std::string& description() const noexcept { return m_description; }
    const char* what() const noexcept override { return m_description.c_str(); }

    friend bool operator==(const Failure& a, const Failure& b) { return a.m_description == b.m_description; }

private:
    std::string m_description;
};

// One output line: its non-empty tab-separated fields, in order. May be empty.
using Row = std::vector<std::string>;
// One row per output line.
using Reply = std::vector<Row>;

using Seconds = std::chrono::duration<double>;

// The time-out every integration gives its scripts.
inline constexpr Seconds defaultTimeout { 20.0 };

inline constexpr std::string_view timedOutDescription = "Automation timed out.";
inline constexpr std::string_view unreadableOutputDescription = "Automation returned output that is not valid text.";

// Runs `script` on the installed runner and gives its reply. Throws:
// - async::CancelledError when the calling task is cancelled before or during the run (the
//   runner is not asked at all when the task is already cancelled; a running script is ended);
// - Failure for a time-out ("Automation timed out."), for a script that ends with a non-zero
//   status (its trimmed error output, possibly empty), or for output that is not valid UTF-8;
// - the runner's own error when it cannot start the script (std::system_error for a child
//   process that cannot be started).
// The runner is looked up when the call starts; a runner installed meanwhile serves later calls.
// With the default ProcessScriptRunner a real process runs, so `timeout` is real time (the
// steady clock): a virtual-time executor holds its clock while the child runs.
async::Task<Reply> run(std::string script, Seconds timeout = defaultTimeout);

// `text` as a string literal of the script language: every backslash doubled, then every double
// quote preceded by a backslash, then the whole enclosed in double quotes. Nothing else changes
// (line breaks and tabs pass as they are). A text holding a NUL character cannot reach a script
// intact (the script travels as a C string), so it gives none: the caller must not build that
// script and reports the item as not restorable instead.
std::optional<std::string> string(std::string_view text);

// Splits a script's output (valid UTF-8) into its reply: the text is cut at every line feed into
// lines (empty lines kept; the empty text is one empty line), one empty last line after a final
// line feed is dropped, and each line becomes the row of its non-empty tab-separated fields.
Reply splitReply(std::string_view output);

// What a script's end means for its caller, as a runner reports it: a status other than 0 throws
// the Failure of `errorOutput` decoded as UTF-8 (empty when it is not valid UTF-8) and trimmed of
// white space and line breaks; a status of 0 gives splitReply(`output`), or throws the Failure
// "Automation returned output that is not valid text." when `output` is not valid UTF-8.
Reply interpret(int status, std::string_view output, std::string_view errorOutput);

// The runner that run() uses now.
std::shared_ptr<ScriptRunner> runner();
// Installs `runner` for the calls that start from now on and returns the one it replaces; none
// (nullptr) installs a fresh default ProcessScriptRunner. Safe from any thread.
std::shared_ptr<ScriptRunner> setRunner(std::shared_ptr<ScriptRunner> runner);

// Installs a runner for its lifetime and puts the previous one back when it ends.
class ScopedRunner {
public:
    explicit ScopedRunner(std::shared_ptr<ScriptRunner> runner)
        : m_previous(setRunner(std::move(runner)))
    {
    }
    ~ScopedRunner() { setRunner(std::move(m_previous)); }
    ScopedRunner(const ScopedRunner&) = delete;
    ScopedRunner& operator=(const ScopedRunner&) = delete;

private:
    std::shared_ptr<ScriptRunner> m_previous;
};

} // namespace AppleScript

} // namespace kavelo
