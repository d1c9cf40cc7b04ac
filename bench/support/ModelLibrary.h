// A data folder with a library of workspaces, removed at exit, and the application model over it:
// on the virtual executor, with the simulated system facilities and no views.
#pragma once

#include "app/AppModel.h"
#include "async/VirtualExecutor.h"
#include "base/Uuid.h"
#include "engine/store/WorkspaceStore.h"
#include "platform/sim/system/SimSystemServices.h"
#include "support/NoViews.h"

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace kavelo::bench {

struct ModelLibrary {
    std::filesystem::path data;
    async::VirtualExecutor executor;
    sim::SimSystemServices system;
    NoViews views;
    std::unique_ptr<app::AppModel> model;

    // `count` workspaces made by `make(i)`, in a temporary folder named after `name`.
    template <typename Make>
    ModelLibrary(const std::string& name, int count, Make make)
        : data(std::filesystem::temp_directory_path() / (name + "-" + Uuid::random().toLowerString()))
    {
        const WorkspaceStore store(data / "workspaces");
        for (int i = 0; i < count; ++i)
            store.save(make(i));
        model = std::make_unique<app::AppModel>(executor, system.services(), data, views);
    }
    ~ModelLibrary()
    {
        model.reset();
        std::error_code ignored;
        std::filesystem::remove_all(data, ignored);
    }
    ModelLibrary(const ModelLibrary&) = delete;
    ModelLibrary& operator=(const ModelLibrary&) = delete;
};

} // namespace kavelo::bench
