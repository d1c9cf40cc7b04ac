#include "engine/adapters/AppleScript.h"

#include "async/Current.h"
#include "base/Utf8.h"
#include "engine/adapters/ProcessScriptRunner.h"

#include <QString>

#include <mutex>

namespace kavelo::AppleScript {

namespace {

std::mutex& runnerMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<ScriptRunner>& installedRunner()
{
    static std::shared_ptr<ScriptRunner> installed;
    return installed;
}

// White space and line breaks at both ends removed, as Unicode defines them. `text` is valid UTF-8.
std::string trimmed(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed().toStdString();
}

} // namespace

std::shared_ptr<ScriptRunner> runner()
{
    std::lock_guard lock(runnerMutex());
    std::shared_ptr<ScriptRunner>& installed = installedRunner();
    if (!installed)
        installed = std::make_shared<ProcessScriptRunner>();
    return installed;
}

std::shared_ptr<ScriptRunner> setRunner(std::shared_ptr<ScriptRunner> runner)
{
    if (!runner)
        runner = std::make_shared<ProcessScriptRunner>();
    std::lock_guard lock(runnerMutex());
    std::shared_ptr<ScriptRunner> previous = std::exchange(installedRunner(), std::move(runner));
    return previous;
}

async::Task<Reply> run(std::string script, Seconds timeout)
{
    // Kept for the whole run, whatever is installed meanwhile.
    const std::shared_ptr<ScriptRunner> current = runner();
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

Reply splitReply(std::string_view output)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = output.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(output.substr(start));
            break;
        }
        lines.push_back(output.substr(start, end - start));
        start = end + 1;
    }
    if (output.ends_with('\n') && lines.back().empty())
        lines.pop_back();

    Reply rows;
    rows.reserve(lines.size());
    for (const std::string_view line : lines) {
        Row row;
        std::size_t fieldStart = 0;
        while (fieldStart <= line.size()) {
            std::size_t fieldEnd = line.find('\t', fieldStart);
            if (fieldEnd == std::string_view::npos)
                fieldEnd = line.size();
            if (fieldEnd > fieldStart)
                row.emplace_back(line.substr(fieldStart, fieldEnd - fieldStart));
            fieldStart = fieldEnd + 1;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

Reply interpret(int status, std::string_view output, std::string_view errorOutput)
{
    if (status != 0)
        throw Failure(Utf8::isValid(errorOutput) ? trimmed(errorOutput) : std::string());
    if (!Utf8::isValid(output))
        throw Failure(std::string(unreadableOutputDescription));
    return splitReply(output);
}

} // namespace kavelo::AppleScript
