#include "engine/adapters/ChromiumAdapter.h"

#include "async/CancelledError.h"
#include "engine/adapters/AppleScript.h"
#include "engine/adapters/ScriptLines.h"
#include "engine/model/ChromiumURLCodec.h"

#include <algorithm>
#include <unordered_set>

namespace kavelo {

namespace {

constexpr std::string_view unsupported = "Unsupported Chromium browser.";
constexpr std::string_view captureCancelled = "Browser capture was cancelled.";
constexpr std::string_view captureUnavailable = "Browser automation was unavailable.";
constexpr std::string_view restoreCancelled = "Browser restore was cancelled.";
constexpr std::string_view restoreFailed = "Browser could not reopen saved tabs.";

// No window's mode is known: the capture keeps the browser's windows, but nothing that could
// tell what a private one shows. `cause` says why.
AdapterCaptureResult failedUnverified(std::string_view text, std::string cause)
{
    AdapterCaptureResult result(std::nullopt, {}, std::nullopt, {}, std::string(text));
    result.privacyUnverified = std::move(cause);
    return result;
}

// Why a capture script could not be carried out, as it ends a sentence.
std::string causeOf(const AppleScript::Failure& failure)
{
    const std::string& text = failure.description();
    if (text == AppleScript::timedOutDescription)
        return "the browser did not answer in time";
    if (text.find("(-1743)") != std::string::npos)
        return "automation was refused";
    if (text.find("(-600)") != std::string::npos)
        return "the browser was not running";
    if (text == AppleScript::unreadableOutputDescription)
        return "the browser's answer could not be read";
    return "automation failed";
}

} // namespace

ChromiumAdapter::ChromiumAdapter()
    : m_apps {
        { "com.google.Chrome", "Google Chrome" },
        { "com.brave.Browser", "Brave Browser" },
        { "com.microsoft.edgemac", "Microsoft Edge" },
        { "company.thebrowser.Browser", "Arc" },
    }
{
}

std::set<std::string> ChromiumAdapter::bundleIdentifiers() const
{
    std::set<std::string> identifiers;
    for (const auto& [bundle, scriptingName] : m_apps)
        identifiers.insert(bundle);
    return identifiers;
}

std::string ChromiumAdapter::captureScript(std::string_view scriptingName) const
{
    const std::string tab = "(ASCII character 9)";
    std::string script = ScriptLines::joinListHandler();
    script += "tell application " + AppleScript::string(scriptingName).value_or("\"\"") + "\n";
    script += "    set out to {}\n";
    script += "    repeat with w in windows\n";
    script += ScriptLines::boundsLines("w", 8);
    script += "        set m to \"\"\n";
    script += "        try\n";
    script += "            set m to mode of w\n";
    script += "        end try\n";
    script += "        if m is \"normal\" then\n";
    script += "            try\n";
    script += "                set end of out to b & " + tab
        + " & my joinList(URL of every tab of w, ASCII character 9)\n";
    script += "            on error\n";
    script += "                set end of out to b\n";
    script += "            end try\n";
    script += "        else\n";
    script += "            set end of out to b & " + tab + " & \"" + m_privateMarker + "\"\n";
    script += "        end if\n";
    script += "    end repeat\n";
    script += "end tell\n";
    script += "return my joinList(out, linefeed)";
    return script;
}

std::optional<std::string> ChromiumAdapter::restoreScript(std::string_view scriptingName,
    const std::vector<BrowserRestorePlan::Step>& plan, const std::vector<ContextWindow>& live)
{
    if (plan.empty())
        return std::nullopt;
    std::unordered_set<std::int64_t> empty;
    for (const ContextWindow& window : live) {
        if (window.sourceWindowIndex && window.urls.empty())
            empty.insert(*window.sourceWindowIndex);
    }

    // Neither a scripting name nor an address holds a NUL, so both always quote.
    const auto quoted = [](std::string_view text) { return AppleScript::string(text).value_or("\"\""); };
    std::string script = "tell application " + quoted(scriptingName) + "\n";
    for (const BrowserRestorePlan::Step& step : plan) {
        const std::string target = step.index ? "window " + std::to_string(*step.index + 1) : "window 1";
        // Only the first step that fills an empty window takes its active tab.
        const bool replaces = !step.index || empty.erase(*step.index) > 0;
        if (!step.index)
            script += "make new window\n";
        for (std::size_t i = 0; i < step.urls.size(); ++i) {
            const std::string address = quoted(step.urls[i].text());
            if (i == 0 && replaces)
                script.append("set URL of active tab of ").append(target).append(" to ").append(address).append("\n");
            else
                script.append("make new tab at end of tabs of ")
                    .append(target)
                    .append(" with properties {URL:")
                    .append(address)
                    .append("}\n");
        }
    }
    script += "end tell";
    return script;
}

async::Task<AdapterCaptureResult> ChromiumAdapter::capture(std::string bundleIdentifier) const
{
    const auto app = m_apps.find(bundleIdentifier);
    if (app == m_apps.end())
        co_return AdapterCaptureResult(std::nullopt, {}, std::nullopt, {}, std::string(unsupported));

    AppleScript::Reply reply;
    try {
        reply = co_await AppleScript::run(captureScript(app->second), AppleScript::defaultTimeout);
    } catch (const async::CancelledError&) {
        co_return failedUnverified(captureCancelled, "the capture was cancelled");
    } catch (const AppleScript::Failure& failure) {
        co_return failedUnverified(captureUnavailable, causeOf(failure));
    } catch (...) {
        co_return failedUnverified(captureUnavailable, "automation could not be started");
    }

    std::vector<ContextWindow> windows;
    std::vector<ScriptWindow> scriptWindows;
    for (const AppleScript::Row& row : reply) {
        if (row.empty())
            continue; // only an empty reply gives an empty row: no window at all
        if (!ScriptLines::isBoundsField(row.front()))
            co_return failedUnverified(
                captureUnavailable, "the browser's answer could not be read"); // not the shape the script writes
        const auto number = static_cast<std::int64_t>(scriptWindows.size());
        const bool isPrivate = std::find(row.begin() + 1, row.end(), m_privateMarker) != row.end();
        scriptWindows.push_back(ScriptWindow { number, ScriptLines::frame(row.front()), isPrivate });
        if (isPrivate)
            continue;
        std::vector<Url> urls;
        for (auto field = row.begin() + 1; field != row.end(); ++field) {
            auto decoded = ChromiumURLCodec::decodeField(*field);
            urls.insert(urls.end(), std::make_move_iterator(decoded.begin()), std::make_move_iterator(decoded.end()));
        }
        windows.emplace_back(number, std::nullopt, std::move(urls));
    }
    AdapterCaptureResult result(AppContext(m_id, std::move(windows)), {}, std::nullopt, {}, std::nullopt);
    result.scriptWindows = std::move(scriptWindows);
    co_return result;
}

async::Task<AdapterRestoreResult> ChromiumAdapter::restore(
    AppContext saved, std::optional<AppContext> current, std::string bundleIdentifier) const
{
    const auto app = m_apps.find(bundleIdentifier);
    if (app == m_apps.end())
        co_return AdapterRestoreResult(0, 0, { std::string(unsupported) });

    const std::vector<ContextWindow> live = current ? current->windows : std::vector<ContextWindow> {};
    const std::vector<BrowserRestorePlan::Step> plan = BrowserRestorePlan::make(saved.windows, live, true);
    const auto script = restoreScript(app->second, plan, live);
    if (!script)
        co_return AdapterRestoreResult();

    try {
        co_await AppleScript::run(*script, AppleScript::defaultTimeout);
    } catch (const async::CancelledError&) {
        co_return AdapterRestoreResult(0, 0, { std::string(restoreCancelled) });
    } catch (...) {
        co_return AdapterRestoreResult(0, 0, { std::string(restoreFailed) });
    }
    int opened = 0;
    int newWindows = 0;
    for (const BrowserRestorePlan::Step& step : plan) {
        opened += static_cast<int>(step.urls.size());
        if (!step.index)
            ++newWindows;
    }
    co_return AdapterRestoreResult(opened, newWindows, {});
}

} // namespace kavelo
