/*
 * Provides the process-wide platform: current() gives the platform passed to install() or, while
 * none is installed, a built-in platform whose services report nothing, answering false, empty
 * lists, none, nil or AXError::APIDisabled, and whose log writes to standard error. The installed
 * pointer and an installation counter are atomics, so install() can swap platforms while other
 * threads call current() and generation(). Platform's own definitions of objectRuntime, launching,
 * fileManager and scriptRunner, and the false answers of hide and terminate, are here too.
 */
#include "platform/Platform.h"

#include "platform/process/ProcessScriptRunner.h"

#include <atomic>

namespace kavelo::platform {

namespace {

class AbsentAccessibility final : public AccessibilityAPI {
public:
    bool isProcessTrusted() override { return false; }
    bool isProcessTrustedWithOptions(bool) override { return false; }
    AXUIElement createApplication(std::int32_t) override { return AXUIElement(); }
    AXCopyResult copyAttributeValue(AXUIElement, std::string_view) override { return { AXError::APIDisabled, {} }; }
    AXError setAttributeValue(AXUIElement, std::string_view, const AXValue&) override { return AXError::APIDisabled; }
    AXError performAction(AXUIElement, std::string_view) override { return AXError::APIDisabled; }
    AXError setMessagingTimeout(AXUIElement, float) override { return AXError::APIDisabled; }
};

class AbsentLoader final : public DynamicLoader {
public:
    std::optional<DLHandle> dlopen(std::string_view, int) override { return std::nullopt; }
    std::any dlsym(DLHandle, std::string_view) override { return {}; }
};

class AbsentCoreGraphics final : public CoreGraphics {
public:
    std::optional<CFValue> CGWindowListCopyWindowInfo(std::uint32_t, std::uint32_t) override { return std::nullopt; }
    std::optional<Uuid> CGDisplayCreateUUIDFromDisplayID(std::uint32_t) override { return std::nullopt; }
};

class AbsentScreens final : public Screens {
public:
    std::vector<Screen> screens() override { return {}; }
};

class AbsentApplications final : public RunningApplications {
public:
    std::vector<RunningApplication> runningApplications() override { return {}; }
    std::optional<RunningApplication> runningApplication(std::int32_t) override { return std::nullopt; }
    std::vector<RunningApplication> runningApplications(std::string_view) override { return {}; }
};

class AbsentProcessInfo final : public ProcessInfo {
public:
    OperatingSystemVersion operatingSystemVersion() override { return {}; }
};

class AbsentObjectRuntime final : public ObjectRuntime {
public:
    ObjCClass objc_lookUpClass(std::string_view) override { return {}; }
    bool instancesRespondToSelector(ObjCClass, std::string_view) override { return false; }
    ObjCObject alloc(ObjCClass) override { return {}; }
    ObjCObject objc_msgSend(ObjCObject, std::string_view, const std::vector<CFValue>&) override { return {}; }
    void release(ObjCObject) override { }
    std::uint64_t objc_autoreleasePoolPush() override { return 1; }
    void objc_autoreleasePoolPop(std::uint64_t) override { }
};

class AbsentLaunching final : public Launching {
public:
    std::optional<Url> urlForApplication(std::string_view) override { return std::nullopt; }
    std::optional<std::string> bundleIdentifierOfApplication(const Url&) override { return std::nullopt; }
    void openApplication(const Url&, const OpenConfiguration&, OpenCompletionHandler completionHandler) override
    {
        refuse(completionHandler);
    }
    void openURLs(
        const std::vector<Url>&, const Url&, const OpenConfiguration&, OpenCompletionHandler completionHandler) override
    {
        refuse(completionHandler);
    }

private:
    // Answers at once, inside the request, with the platform error, as the completion contract
    // allows for immediate failures; an empty handler is skipped because calling an empty
    // std::function throws.
    static void refuse(const OpenCompletionHandler& completionHandler)
    {
        if (completionHandler)
            completionHandler(OpenResult {
                std::nullopt, PlatformError { "NSCocoaErrorDomain", 3328, "The feature is not supported." } });
    }
};

// Function-local statics: built on first use, shared by every caller, and not owned by any
// platform object.
AbsentLaunching& absentLaunching()
{
    static AbsentLaunching launching;
    return launching;
}

AbsentObjectRuntime& absentObjectRuntime()
{
    static AbsentObjectRuntime runtime;
    return runtime;
}

// Overrides only the seven services it holds; objectRuntime, launching, fileManager and
// scriptRunner come from Platform's definitions below.
class AbsentPlatform final : public Platform {
public:
    AccessibilityAPI& accessibility() override { return m_accessibility; }
    DynamicLoader& loader() override { return m_loader; }
    CoreGraphics& coreGraphics() override { return m_coreGraphics; }
    Screens& screens() override { return m_screens; }
    RunningApplications& applications() override { return m_applications; }
    ProcessInfo& processInfo() override { return m_processInfo; }
    LogSink& log() override { return m_log; }

private:
    AbsentAccessibility m_accessibility;
    AbsentLoader m_loader;
    AbsentCoreGraphics m_coreGraphics;
    AbsentScreens m_screens;
    AbsentApplications m_applications;
    AbsentProcessInfo m_processInfo;
    StandardErrorLogSink m_log;
};

std::atomic<Platform*> installed { nullptr };
// Starts at 1 and gains 1 on each install(), so after two installs generation() reads 3; a changed
// value tells a caller the platform was swapped.
std::atomic<std::uint64_t> installations { 1 };

} // namespace

ObjectRuntime& Platform::objectRuntime()
{
    return absentObjectRuntime();
}

Launching& Platform::launching()
{
    return absentLaunching();
}

FileManager& Platform::fileManager()
{
    // Unlike the other base answers, this one reaches the real local file system.
    return localFileManager();
}

std::shared_ptr<ScriptRunner> Platform::scriptRunner()
{
    return processScriptRunner();
}

bool RunningApplications::hide(std::int32_t)
{
    // Base answers for hide and terminate: nothing is done and false is reported.
    return false;
}

bool RunningApplications::terminate(std::int32_t)
{
    return false;
}

Platform& absent()
{
    static AbsentPlatform platform;
    return platform;
}

Platform& current()
{
    Platform* platform = installed.load();
    // A null pointer, before any install or after install(nullptr), selects the absent platform.
    return platform ? *platform : absent();
}

std::uint64_t generation()
{
    return installations.load();
}

Platform* install(Platform* platform)
{
    // The counter rises before the pointer changes; the returned previous platform, nullptr at
    // first, lets a caller put it back later.
    installations.fetch_add(1);
    return installed.exchange(platform);
}

} // namespace kavelo::platform
