#include "engine/adapters/FinderAdapter.h"

#include "async/CancelledError.h"
#include "engine/adapters/AppleScript.h"
#include "engine/adapters/ScriptLines.h"
#include "platform/Platform.h"

#include <filesystem>
#include <unordered_set>

namespace kavelo {

namespace {

constexpr std::string_view captureCancelled = "Finder capture was cancelled.";
constexpr std::string_view captureUnavailable = "Finder automation was unavailable.";
constexpr std::string_view restoreCancelled = "Finder restore was cancelled.";
constexpr std::string_view restoreFailed = "Finder could not reopen a saved folder.";

AdapterCaptureResult failed(std::string_view text)
{
    return AdapterCaptureResult(std::nullopt, {}, std::nullopt, {}, std::string(text));
}

// The file-system path of a folder address: percent-decoded, without a trailing slash (the root
// stays "/"). None for an address that is not a local file address or whose path is unusable
// (empty, not absolute, or holding a NUL).
std::optional<std::string> folderPath(const Url& url)
{
    if (!url.isFileUrl())
        return std::nullopt;
    const std::string_view host = url.host();
    if (!host.empty() && host != "localhost")
        return std::nullopt;
    std::string path = url.path();
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos)
        return std::nullopt;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The standard form of a folder address for comparison: its path with "." and ".." resolved and
// without a trailing slash.
std::optional<std::string> standardForm(const Url& url)
{
    const auto path = folderPath(url);
    if (!path)
        return std::nullopt;
    std::string normal = std::filesystem::path(*path).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

// The folder of one reply field, which is the folder's file address as Finder writes it: decoded
// here and written again in our own form. None for a field that is not a local file address.
std::optional<Url> folderAddress(const std::string& field)
{
    const auto url = Url::parse(field);
    if (!url)
        return std::nullopt;
    const auto path = folderPath(*url);
    if (!path)
        return std::nullopt;
    return Url::fromLocalPath(*path, true);
}

} // namespace

std::string FinderAdapter::captureScript()
{
    std::string script = ScriptLines::joinListHandler();
    script += "tell application \"Finder\"\n";
    script += "    set out to {}\n";
    script += "    repeat with i from 1 to (count of Finder windows)\n";
    script += ScriptLines::boundsLines("Finder window i", 8);
    script += "        set p to \"\"\n";
    script += "        try\n";
    // The folder's file address: percent-encoded, so a tab or a line break in a folder's name
    // cannot split the reply.
    script += "            set p to URL of (target of Finder window i)\n";
    script += "        end try\n";
    script += "        set end of out to b & (ASCII character 9) & p\n";
    script += "    end repeat\n";
    script += "end tell\n";
    script += "return my joinList(out, linefeed)";
    return script;
}

std::optional<std::string> FinderAdapter::restoreScript(std::string_view path)
{
    const auto quoted = AppleScript::string(path);
    if (!quoted)
        return std::nullopt;
    return "tell application \"Finder\"\n"
           "    set target of (make new Finder window) to (POSIX file "
        + *quoted + " as alias)\nend tell";
}

async::Task<AdapterCaptureResult> FinderAdapter::capture(std::string) const
{
    AppleScript::Reply reply;
    try {
        reply = co_await AppleScript::run(captureScript(), AppleScript::defaultTimeout);
    } catch (const async::CancelledError&) {
        co_return failed(captureCancelled);
    } catch (...) {
        co_return failed(captureUnavailable);
    }

    std::vector<ContextWindow> windows;
    std::vector<ScriptWindow> scriptWindows;
    for (const AppleScript::Row& row : reply) {
        if (row.empty())
            continue; // only an empty reply gives an empty row: no window at all
        if (!ScriptLines::isBoundsField(row.front()) || row.size() > 2)
            co_return failed(captureUnavailable); // not the shape the script writes
        const auto number = static_cast<std::int64_t>(scriptWindows.size());
        scriptWindows.push_back(ScriptWindow { number, ScriptLines::frame(row.front()), false });
        std::vector<Url> urls;
        if (row.size() == 2) {
            if (auto url = folderAddress(row[1]))
                urls.push_back(std::move(*url));
        }
        windows.emplace_back(number, std::nullopt, std::move(urls));
    }
    AdapterCaptureResult result(AppContext(m_id, std::move(windows)), {}, std::nullopt, {}, std::nullopt);
    result.scriptWindows = std::move(scriptWindows);
    co_return result;
}

async::Task<AdapterRestoreResult> FinderAdapter::restore(
    AppContext saved, std::optional<AppContext> current, std::string) const
{
    std::unordered_set<std::string> open;
    if (current) {
        for (const ContextWindow& window : current->windows) {
            for (const Url& url : window.urls) {
                if (auto form = standardForm(url))
                    open.insert(std::move(*form));
            }
        }
    }

    AdapterRestoreResult result;
    for (const ContextWindow& window : saved.windows) {
        for (const Url& url : window.urls) {
            const auto form = standardForm(url);
            const auto path = folderPath(url);
            if (!form || !path || open.contains(*form))
                continue;
            if (!platform::current().fileManager().fileExistsAtPath(*path))
                continue;
            const auto script = restoreScript(*path);
            if (!script)
                continue;
            try {
                co_await AppleScript::run(*script, AppleScript::defaultTimeout);
                ++result.opened;
                ++result.newWindows;
            } catch (const async::CancelledError&) {
                result.failures.emplace_back(restoreCancelled);
                co_return result;
            } catch (...) {
                result.failures.emplace_back(restoreFailed);
            }
        }
    }
    co_return result;
}

} // namespace kavelo
