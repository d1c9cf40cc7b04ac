#include "engine/adapters/SafariAdapter.h"

#include "async/CancelledError.h"
#include "async/Current.h"
#include "async/Sleep.h"
#include "base/Clock.h"
#include "engine/adapters/AppleScript.h"
#include "engine/adapters/BrowserRestorePlan.h"
#include "engine/adapters/SafariPrivacy.h"
#include "engine/model/ChromiumURLCodec.h"
#include "engine/windows/Accessibility.h"
#include "platform/Platform.h"

#include <algorithm>
#include <charconv>
#include <chrono>

namespace kavelo {

namespace {

constexpr std::string_view nothingVerified
    = "Safari: no windows could be verified as normal browsing; nothing captured.";
constexpr std::string_view someExcluded = "Safari: private and unverified windows were excluded.";
constexpr std::string_view captureUnavailable = "Safari automation was unavailable; no Safari windows were captured.";
constexpr std::string_view notRunning = "Safari is not running.";
constexpr std::string_view restoreCancelled = "Safari restore was cancelled.";
constexpr std::string_view privacyChanged = "Safari window privacy changed; skipped saved tabs.";
constexpr std::string_view privacyUnverified
    = "Safari window privacy could not be verified; remaining tabs were skipped.";
constexpr std::string_view unidentified = "Safari did not identify its new window.";
constexpr std::string_view tabsFailed = "Safari could not reopen saved tabs.";

constexpr std::chrono::milliseconds verificationTime { 3000 };
constexpr std::chrono::milliseconds verificationInterval { 100 };

std::optional<std::int32_t> safariProcess(std::string_view bundleIdentifier)
{
    const auto running = platform::current().applications().runningApplications(bundleIdentifier);
    if (running.empty())
        return std::nullopt;
    return running.front().processIdentifier;
}

// A decimal unsigned 32-bit number, digits only.
std::optional<std::uint32_t> windowNumber(std::string_view text)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Whether Safari (`pid`) has a window besides the `kept` ones: more windows were read (`read`)
// than were kept, or the window server lists one that was not kept (on another desktop, where
// accessibility could not reach it).
bool hasOtherWindows(std::int32_t pid, std::size_t read, const std::set<std::uint32_t>& kept)
{
    return read > kept.size() || !Accessibility::hiddenWindows(pid, kept).empty();
}

std::string quoted(const Url& url)
{
    // An address never holds a NUL, so it always quotes.
    return AppleScript::string(url.text()).value_or("\"\"");
}

} // namespace

std::string SafariAdapter::captureScript(const std::set<std::uint32_t>& allowed)
{
    std::string identifiers;
    for (const std::uint32_t id : allowed) {
        if (!identifiers.empty())
            identifiers += ',';
        identifiers += std::to_string(id);
    }
    return "on joinList(lst, delim)\n"
           "    set {tid, AppleScript's text item delimiters} to {AppleScript's text item delimiters, delim}\n"
           "    set out to lst as text\n"
           "    set AppleScript's text item delimiters to tid\n"
           "    return out\n"
           "end joinList\n"
           "tell application \"Safari\"\n"
           "    set allowedIDs to {"
        + identifiers
        + "}\n"
          "    set out to {}\n"
          "    repeat with w in windows\n"
          "        if (id of w) is in allowedIDs then\n"
          "            try\n"
          "                set end of out to ((id of w) as text) & (ASCII character 9) & my joinList(URL of every tab "
          "of w, ASCII character 9)\n"
          "            end try\n"
          "        end if\n"
          "    end repeat\n"
          "end tell\n"
          "return my joinList(out, linefeed)";
}

std::string SafariAdapter::newWindowScript(const Url& url)
{
    return "tell application \"Safari\"\n"
           "    make new document with properties {URL:"
        + quoted(url)
        + "}\n"
          "    return id of front window\n"
          "end tell";
}

std::string SafariAdapter::tabScript(std::uint32_t windowID, const std::vector<Url>& urls, bool replaceCurrentTab)
{
    std::string script = "tell application \"Safari\"\n";
    script += "set targetWindow to first window whose id is " + std::to_string(windowID) + "\n";
    for (std::size_t i = 0; i < urls.size(); ++i) {
        if (i == 0 && replaceCurrentTab)
            script += "set URL of current tab of targetWindow to " + quoted(urls[i]) + "\n";
        else
            script += "make new tab at end of tabs of targetWindow with properties {URL:" + quoted(urls[i]) + "}\n";
    }
    script += "end tell";
    return script;
}

async::Task<AdapterCaptureResult> SafariAdapter::capture(std::string bundleIdentifier) const
{
    const auto pid = safariProcess(bundleIdentifier);
    if (!pid)
        co_return AdapterCaptureResult(std::nullopt, {}, {}, {}, std::nullopt);
    // Read once, with the windows on desktops not shown.
    co_return co_await captureWindows(*pid, Accessibility::windows(*pid, true));
}

async::Task<AdapterCaptureResult> SafariAdapter::captureWithWindows(
    std::string bundleIdentifier, std::vector<LiveWindow> windows) const
{
    const auto pid = safariProcess(bundleIdentifier);
    if (!pid)
        co_return AdapterCaptureResult(std::nullopt, {}, {}, {}, std::nullopt);
    co_return co_await captureWindows(*pid, std::move(windows));
}

// Both checks verify the windows read (`live`), and the ones kept are placed among them. (A window
// opened during the script was not asked for.)
async::Task<AdapterCaptureResult> SafariAdapter::captureWindows(std::int32_t pid, std::vector<LiveWindow> live) const
{
    const std::set<std::uint32_t> none;
    const std::set<std::uint32_t> first = SafariPrivacy::normalWindowIDs(live);
    if (first.empty()) {
        // Nothing was left out when Safari has no window at all.
        std::vector<std::string> notes;
        if (hasOtherWindows(pid, live.size(), {}))
            notes.emplace_back(nothingVerified);
        co_return AdapterCaptureResult(std::nullopt, {}, none, std::move(notes), std::nullopt);
    }

    AppleScript::Reply reply;
    try {
        reply = co_await AppleScript::run(captureScript(first), AppleScript::defaultTimeout);
    } catch (...) {
        co_return AdapterCaptureResult(std::nullopt, {}, none, {}, std::string(captureUnavailable));
    }

    std::set<std::uint32_t> verified;
    for (const std::uint32_t id : SafariPrivacy::normalWindowIDs(live)) {
        if (first.contains(id))
            verified.insert(id);
    }

    std::vector<ContextWindow> windows;
    std::set<std::uint32_t> included;
    bool dropped = false;
    for (const AppleScript::Row& row : reply) {
        if (row.empty())
            continue;
        const auto id = windowNumber(row.front());
        if (!id || !verified.contains(*id)) {
            dropped = true;
            continue;
        }
        const auto window = std::find_if(
            live.begin(), live.end(), [&](const LiveWindow& candidate) { return candidate.windowID == id; });
        if (window == live.end()) {
            dropped = true;
            continue;
        }
        std::vector<Url> urls;
        for (auto field = row.begin() + 1; field != row.end(); ++field) {
            auto decoded = ChromiumURLCodec::decodeField(*field);
            urls.insert(urls.end(), std::make_move_iterator(decoded.begin()), std::make_move_iterator(decoded.end()));
        }
        windows.emplace_back(window->info.index, *id, std::move(urls));
        included.insert(*id);
    }

    // Something was left out when a reported window was dropped, or when Safari has a window that
    // was not kept.
    std::vector<std::string> notes;
    if (dropped || hasOtherWindows(pid, live.size(), included))
        notes.emplace_back(someExcluded);
    co_return AdapterCaptureResult(
        AppContext(m_id, std::move(windows)), {}, std::move(included), std::move(notes), std::nullopt);
}

// A coroutine whose steps (verify, plan, fill each window) share its locals across their waits.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
async::Task<AdapterRestoreResult> SafariAdapter::restore(
    AppContext saved, std::optional<AppContext> current, std::string bundleIdentifier) const
{
    const auto pid = safariProcess(bundleIdentifier);
    if (!pid)
        co_return AdapterRestoreResult(0, 0, { std::string(notRunning) });

    const std::set<std::uint32_t> normal = SafariPrivacy::normalWindowIDs(*pid);
    std::vector<ContextWindow> live;
    if (current) {
        for (const ContextWindow& window : current->windows) {
            if (window.sourceWindowID && normal.contains(*window.sourceWindowID))
                live.push_back(window);
        }
    }
    const std::vector<BrowserRestorePlan::Step> plan = BrowserRestorePlan::make(saved.windows, live, false);

    AdapterRestoreResult result;
    // Adds `urls` to the window `id` after checking its privacy once more.
    const auto addTabs
        = [&result, pid](std::uint32_t id, std::vector<Url> urls, bool replaceCurrentTab) -> async::Task<void> {
        if (!SafariPrivacy::normalWindowIDs(*pid).contains(id)) {
            result.failures.emplace_back(privacyUnverified);
            co_return;
        }
        if (urls.empty())
            co_return;
        try {
            co_await AppleScript::run(tabScript(id, urls, replaceCurrentTab), AppleScript::defaultTimeout);
            result.opened += static_cast<int>(urls.size());
        } catch (...) {
            result.failures.emplace_back(tabsFailed);
        }
    };

    for (const BrowserRestorePlan::Step& step : plan) {
        if (async::isCancelled()) {
            result.failures.emplace_back(restoreCancelled);
            co_return result;
        }

        const ContextWindow* reused = nullptr;
        if (step.index) {
            for (const ContextWindow& window : live) {
                if (window.sourceWindowIndex == step.index) {
                    reused = &window;
                    break;
                }
            }
        }

        if (reused) {
            if (!SafariPrivacy::normalWindowIDs(*pid).contains(*reused->sourceWindowID)) {
                result.failures.emplace_back(privacyChanged);
                continue;
            }
            // A window that showed no restorable address has its current tab replaced.
            co_await addTabs(*reused->sourceWindowID, step.urls, reused->urls.empty());
            continue;
        }

        AppleScript::Reply reply;
        try {
            reply = co_await AppleScript::run(newWindowScript(step.urls.front()), AppleScript::defaultTimeout);
        } catch (...) {
            result.failures.emplace_back(tabsFailed);
            continue;
        }
        ++result.newWindows;
        std::optional<std::uint32_t> id;
        if (!reply.empty() && !reply.front().empty())
            id = windowNumber(reply.front().front());
        if (!id) {
            result.failures.emplace_back(unidentified);
            continue;
        }

        const Timestamp deadline = Clock::current().wallNow() + verificationTime;
        bool interrupted = false;
        while (!SafariPrivacy::normalWindowIDs(*pid).contains(*id)) {
            if (!(Clock::current().wallNow() < deadline))
                break;
            try {
                co_await async::sleep(verificationInterval);
            } catch (...) {
                interrupted = true;
                break;
            }
        }
        if (interrupted) {
            result.failures.emplace_back(tabsFailed);
            continue;
        }
        ++result.opened;
        std::vector<Url> rest(step.urls.begin() + 1, step.urls.end());
        co_await addTabs(*id, std::move(rest), false);
    }
    co_return result;
}

} // namespace kavelo
