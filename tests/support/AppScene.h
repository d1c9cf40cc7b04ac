#pragma once

#include "app/AppModel.h"
#include "app/AppSettings.h"
#include "app/AppSettingsCodec.h"
#include "engine/model/Workspace.h"
#include "engine/store/SessionHistory.h"
#include "engine/store/WorkspaceStore.h"
#include "platform/SimFixture.h"
#include "platform/sim/system/SimSystemServices.h"
#include "support/RecordingViewHooks.h"
#include "support/TemporaryFolder.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace kavelo::testing {

// The application model on the simulated desktop, on virtual time, with a temporary data folder,
// the simulated system facilities and recording view hooks. The desktop has one display and is
// trusted; `startModel()` creates the model (after a test has prepared the stored settings, the
// store or the trust). The model polls and runs timers for ever, so time is advanced with
// runFor(), never runUntilIdle().
class AppScene : public SimScene {
public:
    AppScene() { desk.addDisplay({ .frame = Rect(0, 0, 1440, 900) }); }
    virtual ~AppScene() = default;
    AppScene(const AppScene&) = delete;
    AppScene& operator=(const AppScene&) = delete;

    app::AppModel& startModel()
    {
        model = std::make_unique<app::AppModel>(executor, system.services(), data.path(), hooks, nullptr,
            app::AppModel::LibraryLoading::atOnce, *fileSystem);
        return *model;
    }

    // Lets virtual time pass, running everything due on the way.
    void runFor(std::chrono::nanoseconds duration) { executor.runFor(duration); }
    // Runs the work that is ready now, without moving the clock.
    void settle() { executor.runReady(); }
    // Lets the model's workspace writes end and runs their results as the executor delivers them,
    // until none is left, without moving the clock.
    void finishWrites()
    {
        do {
            model->waitForWrites();
            executor.runReady();
        } while (model->writing());
    }

    // Runs until the restore run has its report (at most `limit`); gives the instant it arrived.
    MonotonicTime runUntilReported(app::RestoreRun& run, std::chrono::nanoseconds limit = std::chrono::minutes(5))
    {
        std::optional<MonotonicTime> reported;
        if (!run.running())
            return clock.monotonicNow();
        const auto connection
            = QObject::connect(&run, &app::RestoreRun::finished, [&] { reported = clock.monotonicNow(); });
        const auto end = clock.monotonicNow() + limit;
        while (!reported && clock.monotonicNow() < end)
            executor.runFor(std::chrono::milliseconds(100));
        QObject::disconnect(connection);
        return reported.value_or(clock.monotonicNow());
    }

    // Stores the settings as a previous run of the program left them.
    void storeSettings(const app::AppSettings& settings) { app::AppSettingsCodec::save(system.defaults, settings); }
    app::AppSettings storedSettings() { return app::AppSettingsCodec::load(system.defaults); }

    // The model's folders, as the engine sees them.
    WorkspaceStore store() const { return WorkspaceStore(data / "workspaces"); }
    SessionHistory history() const { return SessionHistory(data / "sessions"); }

    // A workspace written to the store before or while the model runs.
    Workspace saveWorkspace(const std::string& name, WorkspaceSnapshot snapshot = {})
    {
        Workspace workspace(Uuid::random(), name, "square.stack.3d.up", "teal", std::move(snapshot));
        store().save(workspace);
        return workspace;
    }

    // An onboarded person with this automatic-snapshot interval.
    void storeInterval(std::int64_t minutes)
    {
        app::AppSettings settings;
        settings.onboarded = true;
        settings.autoSnapshotMinutes = minutes;
        storeSettings(settings);
    }

    // The applications of the latest session record, by name (empty when there is none).
    std::vector<std::string> latestSession() const
    {
        std::vector<std::string> out;
        const auto records = history().list();
        if (!records.empty()) {
            for (const auto& application : records.front().snapshot.applications)
                out.push_back(application.name);
        }
        return out;
    }

    // A running application with one window on the shown desktop.
    std::int32_t runningApplication(
        const std::string& bundleIdentifier, const std::string& name, Rect frame = Rect(100, 100, 600, 400))
    {
        const auto pid = desk.addApplication({ .bundleIdentifier = bundleIdentifier, .name = name }).pid;
        desk.addWindow({ .pid = pid, .frame = frame, .title = name });
        return pid;
    }

    // The listed workspace with this name (invalid when none).
    app::WorkspaceRef listed(const std::string& name) const
    {
        for (const auto& workspace : model->workspaces()->items()) {
            if (workspace.get().name == name)
                return workspace;
        }
        return {};
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& workspace : model->workspaces()->items())
            out.push_back(workspace.get().name);
        return out;
    }

    TemporaryFolder data;
    FileSystem* fileSystem = &FileSystem::real(); // the model's, for its workspaces
    sim::SimSystemServices system;
    RecordingViewHooks hooks;
    std::unique_ptr<app::AppModel> model;
};

class AppTest : public ::testing::Test, public AppScene { };

} // namespace kavelo::testing
