/*
 * Readies one running application for window placement. prepare reads its accessible windows and,
 * when a context was saved, has the matching integration restore it and reads the windows again.
 * It then reopens saved documents that no window shows, adds a note on native tabs, and returns
 * the windows as last read. Items from every step go into one vector in the order they are made.
 * The keys of documents that already have an item go along so they are not reported twice.
 */
#include "engine/restore/Preparation.h"

#include "async/Async.h"
#include "engine/adapters/Adapters.h"
#include "engine/model/NativeTabs.h"
#include "engine/restore/Documents.h"
#include "engine/restore/PlatformOpen.h"
#include "engine/windows/Accessibility.h"
#include "engine/windows/Deadline.h"
#include "platform/KnownIdentifiers.h"
#include "platform/Platform.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <utility>

namespace kavelo::Restore {

namespace {

using Status = RestoreReport::Status;

// The cap on the wait for reopened documents; a shorter caller timeout wins (3 s stays 3 s, 10 s
// becomes 5 s).
constexpr std::chrono::milliseconds longestDocumentWait = std::chrono::seconds(5);

// Windows without a document, or whose location gives no key, add nothing.
std::set<std::string> shownDocuments(const std::vector<LiveWindow>& live)
{
    std::set<std::string> keys;
    for (const auto& window : live) {
        if (window.info.documentURL) {
            if (auto key = documentKey(*window.info.documentURL))
                keys.insert(std::move(*key));
        }
    }
    return keys;
}

// The documents to request, by document key, in the order first met.
class PendingDocuments {
public:
    // A repeated key keeps its first position but takes the newest location: put(a,x), put(b,y),
    // put(a,z) leaves [(a,z),(b,y)].
    void put(std::string key, Url location)
    {
        for (auto& entry : m_entries) {
            if (entry.first == key) {
                entry.second = std::move(location);
                return;
            }
        }
        m_entries.emplace_back(std::move(key), std::move(location));
    }
    bool empty() const { return m_entries.empty(); }
    const std::vector<std::pair<std::string, Url>>& entries() const { return m_entries; }
    std::vector<Url> locations() const
    {
        std::vector<Url> out;
        for (const auto& entry : m_entries)
            out.push_back(entry.second);
        return out;
    }

private:
    std::vector<std::pair<std::string, Url>> m_entries;
};

} // namespace

std::string tabNote(std::int64_t available, std::int64_t saved, std::string_view bundleIdentifier)
{
    return std::to_string(available) + " of " + std::to_string(saved) + " tab locations available; "
        + (bundleIdentifier == platform::finderBundleIdentifier ? "folder locations only"
                                                                : "terminal sessions cannot be restored");
}

async::Task<ReopenedDocuments> reopenDocuments(ApplicationSnapshot application, std::int32_t pid,
    std::vector<LiveWindow> live, std::chrono::milliseconds timeout, ItemCallback add)
{
    ReopenedDocuments outcome;
    const auto item = [&](std::optional<std::string> title, Status status) {
        add(RestoreReport::Item(application.name, application.bundleIdentifier, std::move(title), std::move(status)));
    };

    // Documents a window already shows are not requested again.
    const auto open = shownDocuments(live);
    auto& files = platform::current().fileManager();
    PendingDocuments pending;
    for (const Url& location : NativeTabs::documents(application.windows)) {
        if (!location.isFileUrl())
            continue;
        auto key = documentKey(location);
        if (!key || open.contains(*key))
            continue;
        const std::string path = location.path();
        if (!files.fileExistsAtPath(path))
            continue;
        // Checked after the existence test; keys that already have an item are skipped, so a
        // document saved twice gets one skipped item.
        if (outcome.reported.contains(*key))
            continue;
        if (auto reason = refusal(path, application.bundleIdentifier)) {
            item(fileName(location), Status::skipped(std::move(*reason)));
            outcome.reported.insert(std::move(*key));
            continue;
        }
        pending.put(std::move(*key), standardized(location));
    }
    // Set before the early returns, so every path hands back the windows.
    outcome.live = std::move(live);
    if (pending.empty())
        co_return outcome;

    // The documents go to the bundle of the process `pid`; without that process or its bundle
    // location, the pending documents get no item.
    const auto running = platform::current().applications().runningApplication(pid);
    if (!running || !running->bundleURL)
        co_return outcome;

    platform::OpenConfiguration configuration;
    configuration.activates = false;
    const auto result = co_await PlatformOpen::openURLs(pending.locations(), *running->bundleURL, configuration);
    // A refused request reports each pending document as failed.
    if (result.error || !result.application) {
        for (const auto& [key, location] : pending.entries()) {
            item(fileName(location), Status::failed("document could not be opened"));
            outcome.reported.insert(key);
        }
        co_return outcome;
    }

    // Polls every 150 ms, reading the windows at least once, until every pending key is shown or
    // the deadline passes.
    const Timestamp deadline = Deadline::after(std::min(longestDocumentWait, timeout));
    std::set<std::string> shown;
    for (;;) {
        co_await async::sleep(std::chrono::milliseconds(150));
        outcome.live = Accessibility::windows(pid, true);
        shown = shownDocuments(outcome.live);
        const bool all = std::all_of(pending.entries().begin(), pending.entries().end(),
            [&](const auto& entry) { return shown.contains(entry.first); });
        if (all || Deadline::passed(deadline))
            break;
    }

    // One opened item counts the documents that appeared; each missing one gets its own failed
    // item and is recorded as reported.
    const auto appeared = std::count_if(pending.entries().begin(), pending.entries().end(),
        [&](const auto& entry) { return shown.contains(entry.first); });
    if (appeared > 0)
        item(std::nullopt, Status::opened(appeared));
    for (const auto& [key, location] : pending.entries()) {
        if (!shown.contains(key)) {
            item(fileName(location), Status::failed("document did not appear before timeout"));
            outcome.reported.insert(key);
        }
    }
    co_return outcome;
}

namespace {

// Restores the saved context through the first enabled integration that serves the application,
// adding its items to `items`; gives the windows as read last (read again when the integration
// opened something). Awaited at once by its caller, which holds what it refers to.
async::Task<std::vector<LiveWindow>> restoreContext(const ApplicationSnapshot& application, std::int32_t pid,
    const Options& options, const std::vector<const ContextAdapter*>& adapters, std::vector<LiveWindow> live,
    std::vector<RestoreReport::Item>& items)
{
    const auto item = [&](Status status) {
        items.emplace_back(application.name, application.bundleIdentifier, std::nullopt, std::move(status));
    };
    // Without an enabled integration for the application, one skipped item names the integration
    // the saved context asks for.
    const ContextAdapter* adapter = Adapters::adapter(adapters, application.bundleIdentifier, options.enabledAdapters);
    if (!adapter) {
        item(Status::skipped(application.context->adapter + " integration is disabled or unavailable"));
        co_return live;
    }
    // The windows just read are the ones its checks verify (Safari's), not read again.
    const AdapterCaptureResult current = co_await adapter->captureWithWindows(application.bundleIdentifier, live);
    // Cancellation is tested after each integration await.
    async::checkCancellation();
    if (current.failure) {
        item(Status::failed(*current.failure));
        co_return live;
    }
    const AdapterRestoreResult restored
        = co_await adapter->restore(*application.context, current.context, application.bundleIdentifier);
    async::checkCancellation();
    if (restored.opened > 0)
        item(Status::opened(restored.opened));
    // Whatever the integration opened changes the windows, their titles at least: read them again
    // (waiting for the new ones it announced) so that matching sees them as they are now.
    if (restored.opened > 0 || restored.newWindows > 0) {
        // Waits for the announced windows: 3 live and 2 new gives a target of 5, or stops at
        // settleDelay; the loop reads the windows at least once.
        const std::size_t target = live.size() + static_cast<std::size_t>(restored.newWindows);
        const Timestamp deadline = Deadline::after(options.settleDelay);
        do {
            co_await async::sleep(std::chrono::milliseconds(100));
            live = Accessibility::windows(pid, true);
        } while (live.size() < target && !Deadline::passed(deadline));
    }
    // Integration failures come after its opened item.
    for (const auto& failure : restored.failures)
        item(Status::failed(failure));
    co_return live;
}

// How many of the saved native tabs' documents the windows show again, and how many were saved.
std::pair<std::int64_t, std::int64_t> availableTabs(
    const std::vector<WindowSnapshot>& windows, const std::vector<LiveWindow>& live)
{
    // Every saved tab counts as saved, even without a document location: tabs a (shown), b (not
    // shown) and c (no location) give 1 of 3.
    std::int64_t saved = 0;
    std::int64_t available = 0;
    const auto shown = shownDocuments(live);
    for (const auto& window : windows) {
        if (!window.tabs)
            continue;
        for (const auto& tab : *window.tabs) {
            ++saved;
            if (!tab.documentURL)
                continue;
            const auto key = documentKey(*tab.documentURL);
            if (key && shown.contains(*key))
                ++available;
        }
    }
    return { available, saved };
}

} // namespace

async::Task<PreparedApplication> prepare(
    ApplicationSnapshot application, std::int32_t pid, Options options, std::vector<const ContextAdapter*> adapters)
{
    std::vector<RestoreReport::Item> items;
    // Both this callback and restoreContext write into `items`, so items keep the order in which
    // they are made.
    ItemCallback add = [&items](const RestoreReport::Item& item) { items.push_back(item); };

    std::vector<LiveWindow> live = Accessibility::windows(pid, true);
    if (application.context)
        live = co_await restoreContext(application, pid, options, adapters, std::move(live), items);

    // Documents are judged against the windows as read after the context step, which may already
    // show some of them.
    ReopenedDocuments documents = co_await reopenDocuments(application, pid, live, options.launchTimeout, add);
    live = std::move(documents.live);

    if (NativeTabs::isNativeTabApplication(application.bundleIdentifier)) {
        const auto [available, saved] = availableTabs(application.windows, live);
        // No note when no native tab was saved.
        if (saved > 0)
            items.emplace_back(application.name, application.bundleIdentifier, std::nullopt,
                Status::note(tabNote(available, saved, application.bundleIdentifier)));
    }

    co_return PreparedApplication { std::move(application), pid, std::move(live), std::move(items),
        std::move(documents.reported) };
}

async::Task<PreparedApplication> prepare(ApplicationSnapshot application, std::int32_t pid, Options options)
{
    // The overload that offers every known integration.
    return prepare(std::move(application), pid, std::move(options), Adapters::all());
}

} // namespace kavelo::Restore
