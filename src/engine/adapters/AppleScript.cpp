/*
 * Runs scripts on the installed platform's runner and quotes text as string literals of the script
 * language.
 */
#include "engine/adapters/AppleScript.h"

#include "async/Current.h"
#include "platform/Platform.h"
#include "platform/ScriptRunner.h"

namespace kavelo::AppleScript {

async::Task<Reply> run(std::string script, Seconds timeout)
{
    // Kept for the whole run, whatever is installed meanwhile.
    const std::shared_ptr<platform::ScriptRunner> current = platform::current().scriptRunner();
    // Checking here means an already cancelled task never reaches the runner.
    async::checkCancellation();
    async::Task<Reply> work = current->run(std::move(script), timeout);
    co_return co_await std::move(work);
}

std::optional<std::string> string(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::string escaped;
    for (const char c : text) {
        if (c == '\\')
            escaped += "\\\\";
        else
            escaped += c;
    }
    std::string quoted = "\"";
    quoted.reserve(escaped.size() + 2);
    for (const char c : escaped) {
        if (c == '"')
            quoted += "\\\"";
        else
            quoted += c;
    }
    quoted += '"';
    return quoted;
}

} // namespace kavelo::AppleScript
