#include "engine/restore/Restore.h"

#include "async/Async.h"
#include "base/Version.h"
#include "engine/Log.h"
#include "engine/adapters/Adapters.h"
#include "engine/model/NativeTabs.h"
#include "engine/restore/CleanSlate.h"
#include "engine/restore/DesktopReferences.h"
#include "engine/restore/Documents.h"
#include "engine/restore/Launch.h"
#include "engine/restore/Placement.h"
#include "engine/restore/Preparation.h"
#include "engine/windows/Accessibility.h"
#include "engine/windows/DesktopSpaces.h"
#include "engine/windows/Displays.h"
#include "platform/KnownIdentifiers.h"

#include <cstdio>
#include <map>
#include <memory>

namespace kavelo::Restore {

namespace {

using Status = RestoreReport::Status;
using platform::Logger;

// The report under construction, shared by the run and its tasks.
struct ReportState {
    RestoreReport report;
    ItemCallback onItem;
};

// Holds the run's add step, so that every task reports through it. Items added after the run has
// returned still reach the caller's callback, and only it.
class ItemSink {
public:
    ItemCallback add;
};

// What the application tasks share. Everything but the placement chain is fixed before the first
// application task starts; the tasks hold it, so it lives as long as the last of them.
struct RunContext {
    std::shared_ptr<ItemSink> sink;
    Timestamp start;
    Options options;
    std::vector<const ContextAdapter*> adapters;
    std::vector<DisplaySnapshot> savedDisplays;
    std::vector<DisplaySnapshot> currentDisplays;
    DesktopPreparation preparation;
    // The placement task started last: each placement waits for it to end.
    std::optional<async::JoinHandle<void>> lastPlacement;
};

std::string seconds(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

double secondsSince(Timestamp start)
{
    return std::chrono::duration<double>(Timestamp::now() - start).count();
}

RestoreReport::Item itemFor(const ApplicationSnapshot& application, Status status)
{
    return RestoreReport::Item(application.name, application.bundleIdentifier, std::nullopt, std::move(status));
}

async::Task<void> placementTask(
    std::optional<async::JoinHandle<void>> previous, PreparedApplication prepared, std::shared_ptr<RunContext> context)
{
    if (previous)
        co_await previous->completion();
    async::checkCancellation();
    for (const auto& item : prepared.items)
        context->sink->add(item);
    // A window whose document was refused has its item already; matching it would take an
    // unrelated window for it.
    ApplicationSnapshot application = prepared.application;
    std::erase_if(application.windows, [&](const WindowSnapshot& window) {
        if (!window.documentURL)
            return false;
        const auto key = documentKey(*window.documentURL);
        return key && prepared.refusedDocuments.contains(*key);
    });
    co_await placeWindows(std::move(application), prepared.live, context->savedDisplays, context->preparation,
        context->currentDisplays, context->sink->add);
}

async::Task<void> applicationTask(ApplicationSnapshot application, std::shared_ptr<RunContext> context)
{
    const ItemCallback add = context->sink->add;
    const LaunchOutcome outcome = co_await launch(application);
    std::int32_t pid = 0;
    switch (outcome.state.kind()) {
    case LaunchState::Kind::running:
        pid = outcome.state.pid();
        break;
    case LaunchState::Kind::launched:
        pid = outcome.state.pid();
        add(itemFor(application, Status::launched()));
        if (!application.windows.empty())
            co_await waitForWindowPresence(pid, context->options.launchTimeout, context->options.settleDelay);
        break;
    case LaunchState::Kind::failed:
        add(itemFor(application, Status::failed(outcome.state.message())));
        co_return;
    case LaunchState::Kind::notInstalled:
        add(itemFor(application, Status::skipped("not installed")));
        co_return;
    }
    async::checkCancellation();

    PreparedApplication prepared = co_await prepare(application, pid, context->options, context->adapters);
    Log::restore().info({ Logger::publicValue(application.name), " ready at ",
        Logger::publicValue(seconds(secondsSince(context->start))), "s" });

    // Reading and replacing the chain happen without a wait in between.
    auto previous = context->lastPlacement;
    const async::JoinHandle<void> placement
        = async::spawn(placementTask(std::move(previous), std::move(prepared), context));
    context->lastPlacement = placement;

    auto forward = async::onCancel([placement] { placement.cancel(); });
    co_await placement;
}

} // namespace

std::vector<ApplicationSnapshot> distinctApplications(std::vector<ApplicationSnapshot> applications)
{
    std::vector<ApplicationSnapshot> distinct;
    std::map<std::string, std::size_t, std::less<>> positions;
    for (auto& application : applications) {
        const auto [it, inserted] = positions.try_emplace(application.bundleIdentifier, distinct.size());
        if (inserted) {
            distinct.push_back(std::move(application));
            continue;
        }
        ApplicationSnapshot& first = distinct[it->second];
        for (auto& window : application.windows)
            first.windows.push_back(std::move(window));
        if (!first.context)
            first.context = std::move(application.context);
        if (!first.applicationURL)
            first.applicationURL = std::move(application.applicationURL);
    }
    return distinct;
}

async::Task<RestoreReport> run(
    Workspace workspace, Options options, ItemCallback onItem, std::vector<const ContextAdapter*> adapters)
{
    const Timestamp start = Timestamp::now();
    auto state = std::make_shared<ReportState>();
    state->onItem = std::move(onItem);
    auto sink = std::make_shared<ItemSink>();
    sink->add = [state](const RestoreReport::Item& item) {
        state->report.items.push_back(item);
        if (state->onItem)
            state->onItem(item);
    };
    const ItemCallback add = sink->add;

    if (!Accessibility::isTrusted()) {
        for (const auto& application : distinctApplications(workspace.snapshot.applications))
            add(itemFor(application, Status::failed("Accessibility permission not granted")));
    } else {
        try {
            auto applications = distinctApplications(std::move(workspace.snapshot.applications));
            Workspace working = std::move(workspace);
            working.snapshot.applications.clear();
            for (auto& application : applications)
                working.snapshot.applications.push_back(NativeTabs::collapse(std::move(application)));
            const auto currentDisplays = Displays::current();
            async::checkCancellation();

            const CleanSlateMode mode = options.cleanSlate.value_or(working.cleanSlate.value_or(CleanSlateMode::keep));
            co_await cleanSlate(working, mode, add);

            const auto saved = desktopReferences(working.snapshot);
            const DesktopPreparation preparation
                = co_await DesktopSpaces::prepare(saved, working.snapshot.displays, currentDisplays);
            if (preparation.created > 0)
                add(RestoreReport::Item("Mission Control", std::string(platform::dockBundleIdentifier), std::nullopt,
                    Status::createdDesktops(preparation.created)));
            for (const auto& failure : preparation.failures)
                add(RestoreReport::Item("Mission Control", std::string(platform::dockBundleIdentifier), std::nullopt,
                    Status::failed(failure)));
            async::checkCancellation();

            auto context = std::make_shared<RunContext>();
            context->sink = sink;
            context->start = start;
            context->options = options;
            context->adapters = std::move(adapters);
            context->savedDisplays = working.snapshot.displays;
            context->currentDisplays = currentDisplays;
            context->preparation = preparation;

            // The group forwards the run's cancellation to every application task, and cancels the
            // ones still under way when the run leaves early for any reason, so that nothing goes on
            // moving windows after the run has returned.
            async::TaskGroup group;
            std::vector<async::JoinHandle<void>> tasks;
            for (const auto& application : working.snapshot.applications)
                tasks.push_back(group.spawn(applicationTask(application, context)));
            for (const auto& task : tasks)
                co_await task;
        } catch (const async::CancelledError&) {
            state->report.cancelled = true;
        } catch (const std::exception& error) {
            add(RestoreReport::Item(std::string(kProgramName), std::string(kBundleIdentifier), std::nullopt,
                Status::failed(std::string(unexpectedErrorPrefix) + error.what())));
        } catch (...) {
            add(RestoreReport::Item(std::string(kProgramName), std::string(kBundleIdentifier), std::nullopt,
                Status::failed(std::string(unexpectedErrorPrefix) + "an unknown error occurred")));
        }
    }

    state->report.duration = secondsSince(start);
    Log::restore().info({ "restore finished: ", static_cast<long>(state->report.items.size()), " items in ",
        Logger::publicValue(seconds(secondsSince(start))), "s" });
    co_return state->report;
}

async::Task<RestoreReport> run(Workspace workspace, Options options, ItemCallback onItem)
{
    return run(std::move(workspace), std::move(options), std::move(onItem), Adapters::all());
}

} // namespace kavelo::Restore
