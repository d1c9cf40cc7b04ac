#pragma once

#include "platform/AccessibilityAPI.h"
#include "platform/CoreGraphics.h"
#include "platform/DynamicLoader.h"
#include "platform/FileManager.h"
#include "platform/Launching.h"
#include "platform/Logger.h"
#include "platform/ObjectRuntime.h"
#include "platform/ProcessInfo.h"
#include "platform/RunningApplications.h"
#include "platform/Screens.h"

#include <cstdint>
#include <memory>

namespace kavelo::platform {

class ScriptRunner;

// One platform: every facility the engine reaches through the seam. The engine reads the
// installed one through platform::current(); the simulated desktop is one, and the built-in
// absent platform (see absent()) is what runs when nothing is installed.
class Platform {
public:
    virtual ~Platform() = default;

    virtual AccessibilityAPI& accessibility() = 0;
    virtual DynamicLoader& loader() = 0;
    virtual CoreGraphics& coreGraphics() = 0;
    virtual Screens& screens() = 0;
    virtual RunningApplications& applications() = 0;
    virtual ProcessInfo& processInfo() = 0;
    virtual LogSink& log() = 0;
    // The object runtime; a platform without one answers as absent() does (no classes).
    virtual ObjectRuntime& objectRuntime();
    // Launching applications and opening documents; a platform without it has no applications
    // installed and refuses every open request.
    virtual Launching& launching();
    // The file system; by default this computer's own (localFileManager()).
    virtual FileManager& fileManager();
    // The script host that carries out automation scripts; by default this computer's own
    // (processScriptRunner()). Shared: a run keeps the runner it started on.
    virtual std::shared_ptr<ScriptRunner> scriptRunner();
};

// The installed platform, or absent() when none is.
Platform& current();

// A number that changes every time a platform is installed or uninstalled. Process-wide engine
// caches (accessibility elements, opened framework handles) remember the generation they were
// filled under and start over when it changed, so every test starts clean.
std::uint64_t generation();

// Makes `platform` the current one (nullptr goes back to absent()); returns the previous one.
Platform* install(Platform* platform);

// The platform of a machine without any of the facilities: not trusted, no applications, no
// screens, no libraries, no window list, no classes in the object runtime, no applications to
// launch. Its log writes to the standard error stream.
Platform& absent();

// Installs a platform for the lifetime of the object and restores the previous one afterwards.
class ScopedPlatform {
public:
    explicit ScopedPlatform(Platform& platform)
        : m_previous(install(&platform))
    {
    }
    ~ScopedPlatform() { install(m_previous); }
    ScopedPlatform(const ScopedPlatform&) = delete;
    ScopedPlatform& operator=(const ScopedPlatform&) = delete;

private:
    Platform* m_previous;
};

} // namespace kavelo::platform
