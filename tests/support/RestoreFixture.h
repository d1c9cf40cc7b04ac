/*
 * Test support for restores: prints report statuses readably and gives a simulated scene with one
 * 1440 by 900 display. In that scene a test builds saved windows and applications, installs
 * programs, and runs or cancels a restore task on the scene's executor. Reported items are
 * gathered through collect(), and statuses() and titles() then read them back in arrival order.
 * RestoreTest joins the scene to a gtest fixture, so each test, or each case of a table, gets a
 * fresh scene.
 */
#pragma once

#include "async/Async.h"
#include "engine/model/ApplicationSnapshot.h"
#include "engine/model/WindowSnapshot.h"
#include "engine/restore/ItemCallback.h"
#include "engine/restore/RestoreReport.h"
#include "engine/windows/Displays.h"
#include "platform/SimFixture.h"
#include "platform/sim/SimLaunchServices.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace kavelo {

// Readable statuses in test failures.
inline void PrintTo(const RestoreReport::Status& status, std::ostream* out)
{
    // The kind's integer value indexes this array, so the order must follow the declaration order
    // of the Kind enumerators.
    static const char* const names[] { "restored", "adjusted", "launched", "createdDesktops", "opened", "note",
        "skipped", "failed" };
    *out << names[static_cast<int>(status.kind())];
    // Counted kinds print their count, as opened(3). Other kinds add their text in quotes only
    // when it is not empty, so a bare kind such as restored prints alone.
    if (status.kind() == RestoreReport::Status::Kind::createdDesktops
        || status.kind() == RestoreReport::Status::Kind::opened)
        *out << "(" << status.count() << ")";
    else if (!status.text().empty())
        *out << "(\"" << status.text() << "\")";
}

} // namespace kavelo

namespace kavelo::testing {

// The simulated scene with one display, an item collector, and helpers to describe saved windows
// and applications. Tables of cases make one scene per case.
class RestoreScene : public SimScene {
public:
    // Every scene starts with this display at the origin, so index 0 in saved() and displayID()
    // refers to it.
    RestoreScene() { desk.addDisplay({ .frame = Rect(0, 0, 1440, 900) }); }
    virtual ~RestoreScene() = default;
    // Copying is barred because collect() hands out callbacks that hold this scene's address.
    RestoreScene(const RestoreScene&) = delete;
    RestoreScene& operator=(const RestoreScene&) = delete;

    // Records the virtual start time, then drives the task to its end on the executor and returns
    // its value.
    template <class T> T run(async::Task<T> task)
    {
        start = clock.monotonicNow();
        return executor.run(std::move(task));
    }

    // Starts `task`, lets `after` of virtual time pass, cancels it and runs until nothing is left.
    template <class T> async::JoinHandle<T> cancelAfter(async::Task<T> task, std::chrono::nanoseconds after)
    {
        start = clock.monotonicNow();
        // runFor advances only `after` of virtual time. The cancel then lands at that point, and
        // runUntilIdle lets the task observe it and unwind. The handle goes back to the test so it
        // can inspect how the task ended.
        auto handle = async::spawn(executor, std::move(task));
        executor.runFor(after);
        handle.cancel();
        executor.runUntilIdle();
        return handle;
    }

    // Collects every item handed to it.
    Restore::ItemCallback collect()
    {
        // Items are appended in callback order, and the scene must outlive any restore holding
        // this callback.
        return [this](const RestoreReport::Item& item) { items.push_back(item); };
    }

    // The current displays as the engine reads them.
    std::vector<DisplaySnapshot> displays() { return Displays::current(); }
    // at() throws std::out_of_range when no display has that index.
    std::string displayID(std::size_t index = 0) { return displays().at(index).id; }

    // A saved window on the display at `displayIndex` (its frame in global points).
    WindowSnapshot saved(std::optional<std::string> title, Rect frame, std::size_t displayIndex = 0)
    {
        // The displays are read once so that the id and the frame used for normalizing come from
        // the same list.
        const auto all = displays();
        WindowSnapshot window;
        window.title = std::move(title);
        window.subrole = "AXStandardWindow";
        window.frame = frame;
        window.displayID = all.at(displayIndex).id;
        // The normalized frame is taken relative to the chosen display's frame, not to the first
        // display.
        window.normalizedFrame = Displays::normalize(frame, all.at(displayIndex).frame);
        return window;
    }

    // Window indexes are set from list position, overwriting any index already given, so three
    // windows get 0, 1 and 2. The application URL is left empty, and the context is left as an
    // empty value.
    static ApplicationSnapshot application(
        std::string bundleIdentifier, std::string name, std::vector<WindowSnapshot> windows = {})
    {
        for (std::size_t i = 0; i < windows.size(); ++i)
            windows[i].index = static_cast<std::int64_t>(i);
        return ApplicationSnapshot(std::move(bundleIdentifier), std::move(name), std::nullopt, std::move(windows), {});
    }

    // The returned reference lets a test change the installed program after registering it.
    sim::SimInstalledApplication& install(std::string bundleIdentifier, std::string name)
    {
        return desk.launchServices().install(
            { .bundleIdentifier = std::move(bundleIdentifier), .name = std::move(name) });
    }

    // Statuses come back in the order items arrived, which is what a comparison of whole vectors
    // relies on.
    std::vector<RestoreReport::Status> statuses() const
    {
        std::vector<RestoreReport::Status> out;
        for (const auto& item : items)
            out.push_back(item.status);
        return out;
    }
    std::vector<std::optional<std::string>> titles() const
    {
        std::vector<std::optional<std::string>> out;
        for (const auto& item : items)
            out.push_back(item.title);
        return out;
    }

    // Filled only through collect(); nothing here clears it between runs.
    std::vector<RestoreReport::Item> items;
};

class RestoreTest : public ::testing::Test, public RestoreScene { };

// The path must be one that Url::fromLocalPath accepts, because its result is dereferenced without
// a check.
inline Url fileURL(const std::string& path, bool isDirectory = false)
{
    return *Url::fromLocalPath(path, isDirectory);
}

} // namespace kavelo::testing
