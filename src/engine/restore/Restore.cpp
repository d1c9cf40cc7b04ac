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
#include "engine/windows/DisplayMap.h"
#include "engine/windows/Displays.h"
#include "platform/KnownIdentifiers.h"

#include <cstdio>
#include <map>
#include <memory>

namespace kavelo::Restore {

namespace {

using Status = RestoreReport::Status;
using platform::Logger;

// Everything one run keeps, shared by the run and its application tasks, which hold it, so it lives
// as long as the last of them: the report under construction with the caller's callback, and what
// the tasks read, fixed before the first of them starts, but for the placement chain. Items added
// after the run has returned still reach the caller's callback, and only it: the run has handed
// out its copy of the report by then.
struct RunState {
    RestoreReport report;
    ItemCallback onItem;
    Timestamp start;
    Options options;
    std::vector<const ContextAdapter*> adapters;
    DisplayMap displays; // the workspace's displays onto the connected ones
    DesktopPreparation preparation;
    // The placement task started last: each placement waits for it to end.
    std::optional<async::JoinHandle<void>> lastPlacement;

    void add(const RestoreReport::Item& item)
    {
        report.items.push_back(item);
        if (onItem)
            onItem(item);
    }
};

// The run's add step as a callback for the steps that report through one.
ItemCallback adder(const std::shared_ptr<RunState>& state)
{
    return [state](const RestoreReport::Item& item) { state->add(item); };
}

std::string seconds(Timestamp::Duration value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", std::chrono::duration<double>(value).count());
    return text;
}

Timestamp::Duration since(Timestamp start)
{
    return Timestamp::now() - start;
}

RestoreReport::Item itemFor(const ApplicationSnapshot& application, Status status)
{
    return RestoreReport::Item(application.name, application.bundleIdentifier, std::nullopt, std::move(status));
}

async::Task<void> placementTask(
    std::optional<async::JoinHandle<void>> previous, PreparedApplication prepared, std::shared_ptr<RunState> state)
{
    if (previous)
        co_await previous->completion();
    async::checkCancellation();
    for (const auto& item : prepared.items)
        state->add(item);
    // A window whose document was refused, not opened or not shown has its item already; matching
    // it would take an unrelated window for it.
    ApplicationSnapshot application = prepared.application;
    std::erase_if(application.windows, [&](const WindowSnapshot& window) {
        if (!window.documentURL)
            return false;
        const auto key = documentKey(*window.documentURL);
        return key && prepared.reportedDocuments.contains(*key);
    });
    co_await placeWindows(std::move(application), prepared.live, state->displays, state->preparation, adder(state));
}

async::Task<void> applicationTask(ApplicationSnapshot application, std::shared_ptr<RunState> state)
{
    const ItemCallback add = adder(state);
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
            co_await waitForWindowPresence(pid, state->options.launchTimeout, state->options.settleDelay);
        break;
    case LaunchState::Kind::failed:
        add(itemFor(application, Status::failed(outcome.state.message())));
        co_return;
    case LaunchState::Kind::notInstalled:
        add(itemFor(application, Status::skipped("not installed")));
        co_return;
    }
    async::checkCancellation();

    PreparedApplication prepared = co_await prepare(application, pid, state->options, state->adapters);
    Log::restore().info({ Logger::publicValue(application.name), " ready at ",
        Logger::publicValue(seconds(since(state->start))), "s" });

    // Reading and replacing the chain happen without a wait in between.
    auto previous = state->lastPlacement;
    const async::JoinHandle<void> placement
        = async::spawn(placementTask(std::move(previous), std::move(prepared), state));
    state->lastPlacement = placement;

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
    auto state = std::make_shared<RunState>();
    state->start = Timestamp::now();
    state->onItem = std::move(onItem);
    state->options = std::move(options);
    state->adapters = std::move(adapters);
    const ItemCallback add = adder(state);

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
            state->displays = DisplayMap(working.snapshot.displays, Displays::current());
            async::checkCancellation();

            const CleanSlateMode mode
                = state->options.cleanSlate.value_or(working.cleanSlate.value_or(CleanSlateMode::keep));
            co_await cleanSlate(working, mode, add);

            state->preparation = co_await DesktopSpaces::prepare(desktopReferences(working.snapshot), state->displays);
            if (state->preparation.created > 0)
                add(RestoreReport::Item("Mission Control", std::string(platform::dockBundleIdentifier), std::nullopt,
                    Status::createdDesktops(state->preparation.created)));
            for (const auto& failure : state->preparation.failures)
                add(RestoreReport::Item("Mission Control", std::string(platform::dockBundleIdentifier), std::nullopt,
                    Status::failed(failure)));
            async::checkCancellation();

            // The group forwards the run's cancellation to every application task, and cancels the
            // ones still under way when the run leaves early for any reason, so that nothing goes on
            // moving windows after the run has returned.
            async::TaskGroup group;
            std::vector<async::JoinHandle<void>> tasks;
            for (const auto& application : working.snapshot.applications)
                tasks.push_back(group.spawn(applicationTask(application, state)));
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

    state->report.duration = since(state->start);
    Log::restore().info({ "restore finished: ", static_cast<long>(state->report.items.size()), " items in ",
        Logger::publicValue(seconds(since(state->start))), "s" });
    co_return state->report;
}

async::Task<RestoreReport> run(Workspace workspace, Options options, ItemCallback onItem)
{
    return run(std::move(workspace), std::move(options), std::move(onItem), Adapters::all());
}

} // namespace kavelo::Restore
