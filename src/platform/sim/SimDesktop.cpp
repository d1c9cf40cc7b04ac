#include "platform/sim/SimDesktop.h"

#include "platform/sim/SimElementProvider.h"
#include "platform/sim/SimFileManager.h"
#include "platform/sim/SimLaunchServices.h"
#include "platform/sim/SimMissionControl.h"
#include "platform/sim/SimObjectRuntime.h"
#include "platform/sim/SimSpaceMoves.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace kavelo::sim {

using platform::AXCopyResult;
using platform::AXError;
using platform::AXUIElement;
using platform::AXValue;
using platform::CFObject;
using platform::CFObjectRef;
using platform::CFValue;

namespace {

constexpr platform::CGSConnectionID connectionID = 0x5A5A;
constexpr std::uint32_t remoteTokenMagic = 0x636F636F;

Uuid derivedUuid(std::uint8_t kind, std::uint64_t number)
{
    Uuid::Bytes bytes { 0x5A, 0x1D, 0xE5, 0x70, 0x00, kind, 0x40, 0x00, 0x80, 0x00 };
    for (int i = 0; i < 6; ++i)
        bytes[15 - i] = std::uint8_t(number >> (8 * i));
    return Uuid(bytes);
}

class SimWindowQuery final : public CFObject {
public:
    std::vector<CGWindowID> windows;
};

class SimWindowIterator final : public CFObject {
public:
    std::vector<CGWindowID> windows;
    std::ptrdiff_t position = -1;
};

CGWindowID iteratorWindow(const CFObjectRef& iterator)
{
    const auto* it = dynamic_cast<const SimWindowIterator*>(iterator.get());
    if (!it || it->position < 0 || it->position >= std::ptrdiff_t(it->windows.size()))
        return 0;
    return it->windows[std::size_t(it->position)];
}

} // namespace

int CallCounters::privateCallsOf(std::string_view name) const
{
    const auto it = privateCallsByName.find(name);
    return it == privateCallsByName.end() ? 0 : it->second;
}

// MARK: Accessibility

class SimDesktop::Accessibility final : public platform::AccessibilityAPI {
public:
    explicit Accessibility(SimDesktop& desktop)
        : d(desktop)
    {
    }

    bool isProcessTrusted() override
    {
        d.settle();
        ++d.m_counters.trustChecks;
        return d.m_trusted;
    }

    bool isProcessTrustedWithOptions(bool prompt) override
    {
        d.settle();
        ++d.m_counters.trustChecks;
        if (prompt && !d.m_trusted) {
            d.m_trustPromptShown = true;
            ++d.m_trustPrompts;
            if (d.m_options.trustPromptGrantsAfter && !d.m_trustGrantScheduled) {
                d.m_trustGrantScheduled = true;
                d.schedule(*d.m_options.trustPromptGrantsAfter, [](SimDesktop& desktop) {
                    desktop.m_trustGrantScheduled = false;
                    desktop.setTrusted(true);
                });
                d.settle();
            }
        }
        return d.m_trusted;
    }

    AXUIElement createApplication(std::int32_t pid) override
    {
        d.settle();
        ++d.m_counters.applicationElements;
        return d.applicationElement(pid);
    }

    // The common entry of every call on an element: trust, existence, responsiveness, cost.
    AXError enter(AXUIElement element, const ElementTarget*& target)
    {
        d.settle();
        if (!d.m_trusted)
            return AXError::APIDisabled;
        if (!element)
            return AXError::IllegalArgument;
        target = d.target(element);
        if (!target)
            return AXError::InvalidUIElement;
        const auto* app = d.application(target->pid);
        if (!app || app->isTerminated)
            return AXError::InvalidUIElement;
        if (!app->responsive) {
            d.block(std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::duration<double>(d.messagingTimeout(element))));
            return AXError::CannotComplete;
        }
        if (target->window && !d.window(*target->window))
            return AXError::InvalidUIElement;
        if (d.m_options.accessibilityCallTime.count() > 0)
            d.block(d.m_options.accessibilityCallTime);
        return AXError::Success;
    }

    AXCopyResult copyAttributeValue(AXUIElement element, std::string_view attribute) override
    {
        ++d.m_counters.attributeReads;
        const ElementTarget* target = nullptr;
        if (const auto error = enter(element, target); error != AXError::Success)
            return { error, std::nullopt };

        const AttributeFault* fault = nullptr;
        AXCopyResult result;
        if (target->provider)
            return target->provider->copyAttributeValue(element, attribute);
        if (target->other)
            return { AXError::AttributeUnsupported, std::nullopt };
        if (target->window && !target->path.empty())
            return elementAttribute(*target, attribute);
        if (target->window) {
            const auto& window = *d.window(*target->window);
            if (const auto it = window.faults.find(attribute); it != window.faults.end())
                fault = &it->second;
            result = windowAttribute(window, attribute);
        } else {
            if (const auto faults = d.m_applicationFaults.find(target->pid); faults != d.m_applicationFaults.end()) {
                if (const auto it = faults->second.find(attribute); it != faults->second.end())
                    fault = &it->second;
            }
            result = applicationAttribute(target->pid, attribute);
        }
        if (fault) {
            if (fault->error != AXError::Success)
                return { fault->error, std::nullopt };
            if (fault->noValue)
                return { AXError::Success, std::nullopt };
            if (fault->wrongType) {
                const bool isNumber = result.value && result.value->get<std::int64_t>();
                return { AXError::Success, isNumber ? AXValue("not a number") : AXValue(std::int64_t { 7 }) };
            }
        }
        return result;
    }

    AXCopyResult windowAttribute(const SimWindow& window, std::string_view attribute)
    {
        const auto ok = [](AXValue value) { return AXCopyResult { AXError::Success, std::move(value) }; };
        const Rect frame = window.frame.standardized();
        if (attribute == "AXRole")
            return ok("AXWindow");
        if (attribute == "AXSubrole") {
            if (!window.subrole)
                return { AXError::NoValue, std::nullopt };
            return ok(*window.subrole);
        }
        if (attribute == "AXTitle")
            return ok(window.title.value_or(""));
        if (attribute == "AXPosition") {
            if (window.minimized && window.behaviour.originWhileMinimized)
                return ok(*window.behaviour.originWhileMinimized);
            return ok(frame.origin);
        }
        if (attribute == "AXSize")
            return ok(frame.size);
        if (attribute == "AXDocument") {
            if (!window.document)
                return { AXError::NoValue, std::nullopt };
            return ok(*window.document);
        }
        if (attribute == "AXMinimized")
            return ok(window.minimized);
        if (attribute == "AXFullScreen")
            return ok(window.fullscreen);
        if (attribute == "AXParent")
            return ok(d.applicationElement(window.pid));
        if (attribute == "AXChildren")
            return ok(children(window.number, {}, window.children));
        return { AXError::AttributeUnsupported, std::nullopt };
    }

    std::vector<AXUIElement> children(
        CGWindowID window, const std::vector<std::size_t>& path, const std::vector<SimElement>& nodes)
    {
        std::vector<AXUIElement> elements;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            auto childPath = path;
            childPath.push_back(i);
            elements.push_back(d.descendantElement(window, std::move(childPath)));
        }
        return elements;
    }

    // An element below a window: its role, identifier, description and children.
    AXCopyResult elementAttribute(const ElementTarget& target, std::string_view attribute)
    {
        const SimElement* node = d.descendant(*target.window, target.path);
        if (!node)
            return { AXError::InvalidUIElement, std::nullopt };
        const auto text = [](const std::optional<std::string>& value) {
            if (!value)
                return AXCopyResult { AXError::NoValue, std::nullopt };
            return AXCopyResult { AXError::Success, AXValue(*value) };
        };
        if (attribute == "AXRole")
            return { AXError::Success, AXValue(node->role) };
        if (attribute == "AXIdentifier")
            return text(node->identifier);
        if (attribute == "AXDescription")
            return text(node->description);
        if (attribute == "AXChildren")
            return { AXError::Success, AXValue(children(*target.window, target.path, node->children)) };
        return { AXError::AttributeUnsupported, std::nullopt };
    }

    AXCopyResult applicationAttribute(std::int32_t pid, std::string_view attribute)
    {
        const auto ok = [](AXValue value) { return AXCopyResult { AXError::Success, std::move(value) }; };
        const auto& app = *d.application(pid);
        if (attribute == "AXRole")
            return ok("AXApplication");
        if (attribute == "AXTitle")
            return ok(app.name.value_or(""));
        if (attribute == "AXWindows") {
            std::vector<AXUIElement> elements;
            for (const auto* window : d.windowsInOrder()) {
                if (window->pid == pid && d.isOnShownSpace(*window))
                    elements.push_back(window->element);
            }
            return ok(std::move(elements));
        }
        for (auto* provider : d.m_providers) {
            if (auto answer = provider->applicationAttribute(pid, attribute))
                return std::move(*answer);
        }
        return { AXError::AttributeUnsupported, std::nullopt };
    }

    AXError setAttributeValue(AXUIElement element, std::string_view attribute, const AXValue& value) override
    {
        ++d.m_counters.attributeWrites;
        const ElementTarget* target = nullptr;
        if (const auto error = enter(element, target); error != AXError::Success)
            return error;
        if (!target->window || target->other || target->provider || !target->path.empty())
            return AXError::AttributeUnsupported;
        auto& window = *d.window(*target->window);
        if (const auto it = window.faults.find(attribute);
            it != window.faults.end() && it->second.error != AXError::Success)
            return it->second.error;
        return d.writeWindowAttribute(window, attribute, value);
    }

    AXError performAction(AXUIElement element, std::string_view action) override
    {
        ++d.m_counters.actions;
        const ElementTarget* target = nullptr;
        if (const auto error = enter(element, target); error != AXError::Success)
            return error;
        if (target->provider)
            return target->provider->performAction(element, action);
        if (target->window && target->path.empty() && action == "AXRaise") {
            d.raiseWindow(*target->window);
            return AXError::Success;
        }
        return AXError::ActionUnsupported;
    }

    AXError setMessagingTimeout(AXUIElement element, float seconds) override
    {
        ++d.m_counters.messagingTimeouts;
        if (!element || !(seconds >= 0))
            return AXError::IllegalArgument;
        if (seconds == 0)
            d.m_messagingTimeouts.erase(element.reference());
        else
            d.m_messagingTimeouts[element.reference()] = seconds;
        return AXError::Success;
    }

    // _AXUIElementGetWindow: an accessibility call like any other.
    AXError getWindow(AXUIElement element, CGWindowID* out)
    {
        const ElementTarget* target = nullptr;
        if (const auto error = enter(element, target); error != AXError::Success)
            return error;
        if (!target->window || !target->path.empty())
            return AXError::Failure;
        if (out)
            *out = *target->window;
        return AXError::Success;
    }

private:
    SimDesktop& d;
};

// MARK: Loader

class SimDesktop::Loader final : public platform::DynamicLoader {
public:
    explicit Loader(SimDesktop& desktop)
        : d(desktop)
    {
    }

    std::optional<platform::DLHandle> dlopen(std::string_view path, int) override
    {
        ++d.m_counters.frameworkOpens;
        const auto it = d.m_frameworks.find(path);
        if (it == d.m_frameworks.end() || !it->second.available)
            return std::nullopt;
        return platform::DLHandle { it->second.handle };
    }

    std::any dlsym(platform::DLHandle handle, std::string_view name) override
    {
        ++d.m_counters.symbolLookups;
        for (const auto& [path, framework] : d.m_frameworks) {
            if (framework.handle != handle.value || !framework.available)
                continue;
            const auto it = framework.symbols.find(name);
            return it == framework.symbols.end() ? std::any() : it->second;
        }
        return {};
    }

private:
    SimDesktop& d;
};

// MARK: Core Graphics

class SimDesktop::Graphics final : public platform::CoreGraphics {
public:
    explicit Graphics(SimDesktop& desktop)
        : d(desktop)
    {
    }

    std::optional<CFValue> CGWindowListCopyWindowInfo(std::uint32_t options, std::uint32_t) override
    {
        d.settle();
        ++d.m_counters.windowListQueries;
        if (!d.m_windowListAvailable)
            return std::nullopt;
        CFValue list = CFValue::array();
        for (const auto* window : d.windowsInOrder()) {
            if ((options & kCGWindowListOptionOnScreenOnly) && (!d.isOnShownSpace(*window) || window->minimized))
                continue;
            list.append(d.windowListEntry(*window));
        }
        return list;
    }

    std::optional<Uuid> CGDisplayCreateUUIDFromDisplayID(std::uint32_t number) override
    {
        d.settle();
        ++d.m_counters.displayUUIDQueries;
        const auto* display = d.display(number);
        if (!display)
            return std::nullopt;
        return display->uuid;
    }

private:
    SimDesktop& d;
};

// MARK: Screens

class SimDesktop::ScreenList final : public platform::Screens {
public:
    explicit ScreenList(SimDesktop& desktop)
        : d(desktop)
    {
    }

    std::vector<platform::Screen> screens() override
    {
        d.settle();
        ++d.m_counters.screenQueries;
        std::vector<platform::Screen> out;
        const auto all = d.displays();
        if (all.empty())
            return out;
        // The platform's coordinates: origin at the bottom left of the primary, y upwards.
        const double top = all.front()->frame.maxY();
        const auto flip = [top](const Rect& r) {
            const Rect s = r.standardized();
            return Rect(s.minX(), top - s.maxY(), s.width(), s.height());
        };
        for (const auto* display : all) {
            platform::Screen screen;
            screen.object = display->screenObject;
            screen.frame = flip(display->frame);
            screen.visibleFrame = flip(display->visibleFrame);
            screen.backingScaleFactor = display->scale;
            screen.deviceDescription = CFValue::dictionary();
            screen.deviceDescription.set("NSDeviceSize",
                CFValue::dictionary({ { "width", display->frame.width() }, { "height", display->frame.height() } }));
            if (!display->screenNumberOverride)
                screen.deviceDescription.set("NSScreenNumber", CFValue(display->number));
            else if (!display->screenNumberOverride->isNull())
                screen.deviceDescription.set("NSScreenNumber", *display->screenNumberOverride);
            out.push_back(std::move(screen));
        }
        return out;
    }

private:
    SimDesktop& d;
};

// MARK: Running applications

class SimDesktop::Applications final : public platform::RunningApplications {
public:
    explicit Applications(SimDesktop& desktop)
        : d(desktop)
    {
    }

    static platform::RunningApplication record(const SimApplication& app)
    {
        return { app.pid, app.bundleIdentifier, app.name, app.bundleURL, app.activationPolicy, app.launchDate,
            app.isTerminated };
    }

    std::vector<platform::RunningApplication> runningApplications() override
    {
        d.settle();
        ++d.m_counters.applicationQueries;
        std::vector<platform::RunningApplication> out;
        for (const auto pid : d.m_appOrder)
            out.push_back(record(d.m_apps.at(pid)));
        return out;
    }

    std::optional<platform::RunningApplication> runningApplication(std::int32_t pid) override
    {
        d.settle();
        ++d.m_counters.applicationQueries;
        const auto* app = d.application(pid);
        if (!app)
            return std::nullopt;
        return record(*app);
    }

    std::vector<platform::RunningApplication> runningApplications(std::string_view bundleIdentifier) override
    {
        d.settle();
        ++d.m_counters.applicationQueries;
        std::vector<platform::RunningApplication> out;
        for (const auto pid : d.m_appOrder) {
            const auto& app = d.m_apps.at(pid);
            if (app.bundleIdentifier && *app.bundleIdentifier == bundleIdentifier)
                out.push_back(record(app));
        }
        return out;
    }

    bool hide(std::int32_t pid) override { return d.m_launchServices->hide(pid); }
    bool terminate(std::int32_t pid) override { return d.m_launchServices->terminate(pid); }

private:
    SimDesktop& d;
};

class SimDesktop::Process final : public platform::ProcessInfo {
public:
    explicit Process(SimDesktop& desktop)
        : d(desktop)
    {
    }
    platform::OperatingSystemVersion operatingSystemVersion() override { return d.m_options.osVersion; }

private:
    SimDesktop& d;
};

class SimDesktop::Log final : public platform::LogSink {
public:
    explicit Log(SimDesktop& desktop)
        : d(desktop)
    {
    }
    void write(const platform::LogRecord& record) override
    {
        d.m_logRecords.push_back(record);
        if (d.m_options.echoLog)
            platform::StandardErrorLogSink().write(record);
    }

private:
    SimDesktop& d;
};

// MARK: SimDesktop

SimDesktop::SimDesktop()
    : SimDesktop(Options {})
{
}

SimDesktop::SimDesktop(Options options)
    : m_options(options)
    , m_accessibility(std::make_unique<Accessibility>(*this))
    , m_loader(std::make_unique<Loader>(*this))
    , m_graphics(std::make_unique<Graphics>(*this))
    , m_screens(std::make_unique<ScreenList>(*this))
    , m_applications(std::make_unique<Applications>(*this))
    , m_process(std::make_unique<Process>(*this))
    , m_log(std::make_unique<Log>(*this))
{
    m_frameworks[std::string(skyLightPath)].handle = 0x51;
    m_frameworks[std::string(hiServicesPath)].handle = 0x48;
    registerPrivateFunctions();
    m_objects = std::make_unique<SimObjectRuntime>(*this);
    m_spaceMoves = std::make_unique<SimSpaceMoves>(*this);
    m_missionControl = std::make_unique<SimMissionControl>(*this);
    m_launchServices = std::make_unique<SimLaunchServices>(*this);
    m_files = std::make_unique<SimFileManager>(*m_launchServices);
}

SimDesktop::~SimDesktop() = default;

platform::AccessibilityAPI& SimDesktop::accessibility()
{
    return *m_accessibility;
}
platform::DynamicLoader& SimDesktop::loader()
{
    return *m_loader;
}
platform::CoreGraphics& SimDesktop::coreGraphics()
{
    return *m_graphics;
}
platform::Screens& SimDesktop::screens()
{
    return *m_screens;
}
platform::RunningApplications& SimDesktop::applications()
{
    return *m_applications;
}
platform::ProcessInfo& SimDesktop::processInfo()
{
    return *m_process;
}
platform::LogSink& SimDesktop::log()
{
    return *m_log;
}
platform::ObjectRuntime& SimDesktop::objectRuntime()
{
    return *m_objects;
}
SimObjectRuntime& SimDesktop::objects()
{
    return *m_objects;
}
SimSpaceMoves& SimDesktop::spaceMoves()
{
    return *m_spaceMoves;
}
SimMissionControl& SimDesktop::missionControl()
{
    return *m_missionControl;
}
platform::Launching& SimDesktop::launching()
{
    return *m_launchServices;
}
std::shared_ptr<platform::ScriptRunner> SimDesktop::scriptRunner()
{
    return m_scriptRunner ? m_scriptRunner : Platform::scriptRunner();
}

std::shared_ptr<platform::ScriptRunner> SimDesktop::setScriptRunner(std::shared_ptr<platform::ScriptRunner> runner)
{
    return std::exchange(m_scriptRunner, std::move(runner));
}

platform::FileManager& SimDesktop::fileManager()
{
    return *m_files;
}
SimLaunchServices& SimDesktop::launchServices()
{
    return *m_launchServices;
}
SimFileManager& SimDesktop::files()
{
    return *m_files;
}

void SimDesktop::addElementProvider(SimElementProvider& provider)
{
    m_providers.push_back(&provider);
}

AXUIElement SimDesktop::providedElement(std::int32_t pid, SimElementProvider& provider)
{
    ElementTarget target { pid, std::nullopt, false };
    target.provider = &provider;
    return newElement(target);
}

void SimDesktop::countPrivateCall(std::string_view name)
{
    ++m_counters.privateCalls;
    ++m_counters.privateCallsByName[std::string(name)];
}

// A flat list of small lambdas, one per private function; their branches are what the count sees.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
void SimDesktop::registerPrivateFunctions()
{
    namespace fn = platform::fn;
    auto& skyLight = m_frameworks[std::string(skyLightPath)].symbols;
    auto& hiServices = m_frameworks[std::string(hiServicesPath)].symbols;
    const auto add = [](auto& symbols, auto tag, auto function) {
        using Tag = decltype(tag);
        symbols[std::string(Tag::name)] = std::function<typename Tag::Signature>(function);
    };

    add(skyLight, fn::SLSMainConnectionID {}, [this] {
        settle();
        countPrivateCall(fn::SLSMainConnectionID::name);
        return connectionID;
    });
    add(skyLight, fn::SLSWindowQueryWindows {},
        [this](platform::CGSConnectionID cid, const CFValue& windows, std::uint32_t) {
            settle();
            countPrivateCall(fn::SLSWindowQueryWindows::name);
            if (cid != connectionID)
                return CFObjectRef();
            auto query = std::make_shared<SimWindowQuery>();
            for (const auto number : windows.uint32Elements()) {
                if (window(number))
                    query->windows.push_back(number);
            }
            return CFObjectRef(std::move(query));
        });
    add(skyLight, fn::SLSWindowQueryResultCopyWindows {}, [this](const CFObjectRef& query) {
        countPrivateCall(fn::SLSWindowQueryResultCopyWindows::name);
        const auto* q = dynamic_cast<const SimWindowQuery*>(query.get());
        if (!q)
            return CFObjectRef();
        auto iterator = std::make_shared<SimWindowIterator>();
        iterator->windows = q->windows;
        return CFObjectRef(std::move(iterator));
    });
    add(skyLight, fn::SLSWindowIteratorAdvance {}, [this](const CFObjectRef& iterator) {
        countPrivateCall(fn::SLSWindowIteratorAdvance::name);
        auto* it = dynamic_cast<SimWindowIterator*>(iterator.get());
        if (!it || it->position >= std::ptrdiff_t(it->windows.size()))
            return false;
        ++it->position;
        return it->position < std::ptrdiff_t(it->windows.size());
    });
    add(skyLight, fn::SLSWindowIteratorGetTags {}, [this](const CFObjectRef& iterator) {
        countPrivateCall(fn::SLSWindowIteratorGetTags::name);
        const auto* w = window(iteratorWindow(iterator));
        return w ? w->tags : std::uint64_t { 0 };
    });
    add(skyLight, fn::SLSWindowIteratorGetAttributes {}, [this](const CFObjectRef& iterator) {
        countPrivateCall(fn::SLSWindowIteratorGetAttributes::name);
        const auto* w = window(iteratorWindow(iterator));
        return w ? w->attributes : std::uint64_t { 0 };
    });
    add(skyLight, fn::SLSCopySpacesForWindows {},
        [this](platform::CGSConnectionID cid, std::int32_t selector, const CFValue& windows) -> std::optional<CFValue> {
            settle();
            countPrivateCall(fn::SLSCopySpacesForWindows::name);
            if (cid != connectionID)
                return std::nullopt;
            CFValue out = CFValue::array();
            if (selector == 0)
                return out;
            for (const auto number : windows.uint32Elements()) {
                if (const auto* w = window(number)) {
                    for (const auto space : w->spaces)
                        out.append(CFValue(space));
                }
            }
            return out;
        });
    add(skyLight, fn::SLSSpaceGetType {}, [this](platform::CGSConnectionID, SpaceID id) {
        settle();
        countPrivateCall(fn::SLSSpaceGetType::name);
        const auto* s = space(id);
        return s ? s->type : std::int32_t { 0 };
    });
    add(skyLight, fn::SLSManagedDisplayIsAnimating {}, [this](platform::CGSConnectionID, const std::string& name) {
        settle();
        countPrivateCall(fn::SLSManagedDisplayIsAnimating::name);
        const auto all = displays();
        for (std::size_t i = 0; i < all.size(); ++i) {
            const bool named = (all[i]->uuid && all[i]->uuid->toString() == name) || (i == 0 && name == "Main");
            if (named)
                return all[i]->animating;
        }
        return false;
    });
    add(skyLight, fn::SLSCopyManagedDisplaySpaces {}, [this](platform::CGSConnectionID) -> std::optional<CFValue> {
        settle();
        countPrivateCall(fn::SLSCopyManagedDisplaySpaces::name);
        switch (m_managedSpacesAnswer) {
        case ManagedSpacesAnswer::Nothing:
            return std::nullopt;
        case ManagedSpacesAnswer::NotAnArray:
            return CFValue::dictionary({ { "Spaces", CFValue::array() } });
        case ManagedSpacesAnswer::ArrayOfNonDictionaries:
            return CFValue::array({ CFValue(1), CFValue(2) });
        case ManagedSpacesAnswer::Normal:
            break;
        }
        return managedDisplaySpaces();
    });

    add(hiServices, fn::AXUIElementGetWindow {}, [this](AXUIElement element, CGWindowID* out) {
        countPrivateCall(fn::AXUIElementGetWindow::name);
        return m_accessibility->getWindow(element, out);
    });
    add(hiServices, fn::AXUIElementCreateWithRemoteToken {},
        [this](const CFValue& token) -> std::optional<AXUIElement> {
            settle();
            countPrivateCall(fn::AXUIElementCreateWithRemoteToken::name);
            ++m_counters.remoteTokenProbes;
            const auto* bytes = token.asData();
            if (!bytes || bytes->size() != 20)
                return std::nullopt;
            const auto read = [&](std::size_t offset, std::size_t size) {
                std::uint64_t value = 0;
                for (std::size_t i = 0; i < size; ++i)
                    value |= std::uint64_t((*bytes)[offset + i]) << (8 * i);
                return value;
            };
            if (read(8, 4) != remoteTokenMagic)
                return std::nullopt;
            const auto pid = std::int32_t(std::uint32_t(read(0, 4)));
            const auto elementID = read(12, 8);
            const auto* app = application(pid);
            if (!app || app->isTerminated)
                return std::nullopt;
            for (const auto& [number, w] : m_windows) {
                if (w.pid == pid && w.elementID == elementID)
                    return w.element;
            }
            // Any other identifier of a running application names some element that is no window.
            auto& other = m_otherElements[{ pid, elementID }];
            if (!other)
                other = newElement({ pid, std::nullopt, true });
            return other;
        });
}

AXUIElement SimDesktop::newElement(ElementTarget target)
{
    const AXUIElement element(m_nextElementReference++);
    m_elements[element.reference()] = target;
    return element;
}

AXUIElement SimDesktop::applicationElement(std::int32_t pid)
{
    if (const auto it = m_applicationElements.find(pid); it != m_applicationElements.end())
        return it->second;
    const auto element = newElement({ pid, std::nullopt });
    m_applicationElements[pid] = element;
    return element;
}

AXUIElement SimDesktop::descendantElement(CGWindowID window, std::vector<std::size_t> path)
{
    auto& element = m_descendants[{ window, path }];
    if (!element) {
        const auto* owner = this->window(window);
        element = newElement({ owner ? owner->pid : 0, window, false, nullptr, std::move(path) });
    }
    return element;
}

const SimElement* SimDesktop::descendant(CGWindowID number, const std::vector<std::size_t>& path)
{
    const auto* owner = window(number);
    if (!owner || path.empty())
        return nullptr;
    const std::vector<SimElement>* level = &owner->children;
    const SimElement* node = nullptr;
    for (const std::size_t position : path) {
        if (position >= level->size())
            return nullptr;
        node = &(*level)[position];
        level = &node->children;
    }
    return node;
}

const SimDesktop::ElementTarget* SimDesktop::target(AXUIElement element) const
{
    const auto it = m_elements.find(element.reference());
    return it == m_elements.end() ? nullptr : &it->second;
}

float SimDesktop::messagingTimeout(AXUIElement element) const
{
    const auto it = m_messagingTimeouts.find(element.reference());
    return it == m_messagingTimeouts.end() ? m_options.defaultMessagingTimeout : it->second;
}

// MARK: Building

namespace {

std::uint32_t displayHoldingPoint(const std::vector<SimDisplay*>& displays, Point point)
{
    for (const auto* display : displays) {
        if (display->frame.contains(point))
            return display->number;
    }
    return displays.empty() ? 0 : displays.front()->number;
}

} // namespace

SimDisplay& SimDesktop::addDisplay(const DisplaySetup& setup)
{
    const std::uint32_t number = setup.number.value_or(m_nextDisplayNumber);
    if (m_displays.contains(number))
        throw std::invalid_argument("a display with this number exists");
    m_nextDisplayNumber = std::max(m_nextDisplayNumber, number + 1);

    const bool isPrimary = m_displayOrder.empty();
    SimDisplay display;
    display.number = number;
    if (!setup.withoutUUID)
        display.uuid = setup.uuid.value_or(derivedUuid(0xD1, number));
    display.frame = setup.frame;
    if (setup.visibleFrame) {
        display.visibleFrame = *setup.visibleFrame;
    } else {
        const Rect f = setup.frame.standardized();
        const double menuBar = 25;
        const double dock = isPrimary ? 70 : 0;
        display.visibleFrame
            = Rect(f.minX(), f.minY() + menuBar, f.width(), std::max(0.0, f.height() - menuBar - dock));
    }
    display.scale = setup.scale;
    display.screenObject = m_nextScreenObject++;
    m_displays[number] = display;
    m_displayOrder.push_back(number);
    for (int i = 0; i < std::max(1, setup.desktops); ++i)
        addDesktop(number);
    auto& added = m_displays.at(number);
    added.currentSpace = added.spaces.front();
    return added;
}

SpaceID SimDesktop::addDesktop(std::uint32_t displayNumber, std::optional<std::string> uuid)
{
    auto* d = display(displayNumber);
    if (!d)
        throw std::invalid_argument("no display with this number");
    const SpaceID id = m_nextSpace++;
    m_spaces[id] = SimSpace { id, 0, uuid ? std::move(uuid) : derivedUuid(0x5C, id).toString(), displayNumber };
    d->spaces.push_back(id);
    if (!d->currentSpace)
        d->currentSpace = id;
    return id;
}

SpaceID SimDesktop::addFullscreenSpace(std::uint32_t displayNumber)
{
    auto* d = display(displayNumber);
    if (!d)
        throw std::invalid_argument("no display with this number");
    const SpaceID id = m_nextSpace++;
    m_spaces[id] = SimSpace { id, 4, derivedUuid(0xF5, id).toString(), displayNumber };
    d->spaces.push_back(id);
    return id;
}

void SimDesktop::showSpace(SpaceID id)
{
    auto* s = space(id);
    if (!s)
        throw std::invalid_argument("no such space");
    display(s->display)->currentSpace = id;
}

SimApplication& SimDesktop::addApplication(const ApplicationSetup& setup)
{
    const std::int32_t pid = setup.pid.value_or(m_nextPid);
    if (m_apps.contains(pid))
        throw std::invalid_argument("an application with this process identifier runs");
    m_nextPid = std::max(m_nextPid, pid + 1);
    SimApplication app;
    app.pid = pid;
    app.bundleIdentifier = setup.bundleIdentifier;
    app.name = setup.name;
    app.bundleURL = setup.bundleURL;
    app.activationPolicy = setup.activationPolicy;
    if (!setup.withoutLaunchDate)
        app.launchDate = setup.launchDate.value_or(Clock::current().wallNow());
    m_apps[pid] = std::move(app);
    m_appOrder.push_back(pid);
    return m_apps.at(pid);
}

SimWindow& SimDesktop::addWindow(const WindowSetup& setup)
{
    auto* app = application(setup.pid);
    if (!app)
        throw std::invalid_argument("no application with this process identifier");
    const CGWindowID number = setup.number.value_or(m_nextWindow);
    if (m_windows.contains(number))
        throw std::invalid_argument("a window with this number exists");
    m_nextWindow = std::max(m_nextWindow, number + 1);

    SimWindow window;
    window.number = number;
    window.pid = setup.pid;
    window.layer = setup.layer;
    window.frame = setup.frame;
    window.tags = setup.tags;
    window.attributes = setup.attributes;
    window.title = setup.title;
    window.subrole = setup.subrole;
    window.document = setup.document;
    window.minimized = setup.minimized;
    window.fullscreen = setup.fullscreen;
    window.elementID = setup.elementID.value_or(app->nextElementID);
    app->nextElementID = std::max(app->nextElementID, window.elementID + 1);

    const auto all = displays();
    if (!all.empty()) {
        const std::uint32_t holder = setup.space && space(*setup.space)
            ? space(*setup.space)->display
            : displayHoldingPoint(all, Point { setup.frame.midX(), setup.frame.midY() });
        auto& d = *display(holder);
        if (setup.fullscreen) {
            window.spaces = { addFullscreenSpace(holder) };
            window.frame = d.frame;
        } else if (setup.space) {
            window.spaces = { *setup.space };
        } else {
            SpaceID chosen = d.currentSpace;
            if (space(chosen) && space(chosen)->type != 0) {
                for (const auto id : d.spaces) {
                    if (space(id)->type == 0) {
                        chosen = id;
                        break;
                    }
                }
            }
            window.spaces = { chosen };
        }
    }
    window.element = newElement({ setup.pid, number });
    m_windows[number] = std::move(window);
    m_stack.insert(m_stack.begin(), number);
    return m_windows.at(number);
}

void SimDesktop::closeWindow(CGWindowID number)
{
    const auto it = m_windows.find(number);
    if (it == m_windows.end())
        return;
    const auto spaces = it->second.spaces;
    m_windows.erase(it);
    std::erase(m_stack, number);
    // A full-screen space ends with its last window.
    dropUnusedFullscreenSpaces(spaces);
}

void SimDesktop::quitApplication(std::int32_t pid)
{
    std::vector<CGWindowID> owned;
    for (const auto& [number, window] : m_windows) {
        if (window.pid == pid)
            owned.push_back(number);
    }
    for (const auto number : owned)
        closeWindow(number);
    m_apps.erase(pid);
    std::erase(m_appOrder, pid);
    m_applicationFaults.erase(pid);
}

void SimDesktop::markTerminated(std::int32_t pid)
{
    if (auto* app = application(pid))
        app->isTerminated = true;
}

void SimDesktop::raiseWindow(CGWindowID number)
{
    if (!m_windows.contains(number))
        return;
    std::erase(m_stack, number);
    m_stack.insert(m_stack.begin(), number);
}

// MARK: Lookups

SimDisplay* SimDesktop::display(std::uint32_t number)
{
    const auto it = m_displays.find(number);
    return it == m_displays.end() ? nullptr : &it->second;
}

SimDisplay* SimDesktop::displayAt(std::size_t index)
{
    return index < m_displayOrder.size() ? display(m_displayOrder[index]) : nullptr;
}

std::vector<SimDisplay*> SimDesktop::displays()
{
    std::vector<SimDisplay*> out;
    for (const auto number : m_displayOrder)
        out.push_back(&m_displays.at(number));
    return out;
}

SimSpace* SimDesktop::space(SpaceID id)
{
    const auto it = m_spaces.find(id);
    return it == m_spaces.end() ? nullptr : &it->second;
}

SimApplication* SimDesktop::application(std::int32_t pid)
{
    const auto it = m_apps.find(pid);
    return it == m_apps.end() ? nullptr : &it->second;
}

SimApplication* SimDesktop::applicationWithBundleIdentifier(std::string_view bundleIdentifier)
{
    for (const auto pid : m_appOrder) {
        auto& app = m_apps.at(pid);
        if (app.bundleIdentifier && *app.bundleIdentifier == bundleIdentifier)
            return &app;
    }
    return nullptr;
}

SimWindow* SimDesktop::window(CGWindowID number)
{
    const auto it = m_windows.find(number);
    return it == m_windows.end() ? nullptr : &it->second;
}

SpaceID SimDesktop::desktop(std::size_t displayIndex, std::size_t desktopIndex)
{
    auto* d = displayAt(displayIndex);
    if (!d)
        throw std::invalid_argument("no display at this index");
    std::size_t index = 0;
    for (const auto id : d->spaces) {
        if (space(id)->type != 0)
            continue;
        if (index++ == desktopIndex)
            return id;
    }
    throw std::invalid_argument("no desktop at this index");
}

bool SimDesktop::isOnShownSpace(const SimWindow& window) const
{
    for (const auto id : window.spaces) {
        const auto it = m_spaces.find(id);
        if (it == m_spaces.end())
            continue;
        const auto d = m_displays.find(it->second.display);
        if (d != m_displays.end() && d->second.currentSpace == id)
            return true;
    }
    return false;
}

std::vector<SimWindow*> SimDesktop::windowsInOrder()
{
    std::vector<SimWindow*> out;
    for (const auto number : m_stack)
        out.push_back(&m_windows.at(number));
    return out;
}

Rect SimDesktop::cascadedFrame(std::int32_t pid, Size preferred)
{
    std::size_t count = 0;
    for (const SimWindow* w : windowsInOrder()) {
        if (w->pid == pid)
            ++count;
    }
    const SimDisplay* primary = displayAt(0);
    const Rect area = primary ? primary->visibleFrame : Rect(0, 25, 1440, 805);
    const double offset = 40.0 + 24.0 * static_cast<double>(count % 10);
    const double width = std::min(preferred.width, area.width());
    const double height = std::min(preferred.height, area.height());
    return Rect(area.minX() + std::min(offset, area.width() - width),
        area.minY() + std::min(offset, area.height() - height), width, height);
}

// MARK: Faults and switches

void SimDesktop::setResponsive(std::int32_t pid, bool responsive)
{
    if (auto* app = application(pid))
        app->responsive = responsive;
}

void SimDesktop::failAttribute(CGWindowID number, std::string attribute, AXError error)
{
    if (auto* w = window(number))
        w->faults[std::move(attribute)] = AttributeFault { error, false, false };
}

void SimDesktop::answerWrongType(CGWindowID number, std::string attribute)
{
    if (auto* w = window(number))
        w->faults[std::move(attribute)] = AttributeFault { AXError::Success, true, false };
}

void SimDesktop::answerNoValue(CGWindowID number, std::string attribute)
{
    if (auto* w = window(number))
        w->faults[std::move(attribute)] = AttributeFault { AXError::Success, false, true };
}

void SimDesktop::failApplicationAttribute(std::int32_t pid, std::string attribute, AttributeFault fault)
{
    m_applicationFaults[pid][std::move(attribute)] = fault;
}

void SimDesktop::setFrameworkAvailable(std::string_view path, bool available)
{
    const auto it = m_frameworks.find(path);
    if (it != m_frameworks.end())
        it->second.available = available;
}

void SimDesktop::removeSymbol(std::string_view name)
{
    for (auto& [path, framework] : m_frameworks) {
        if (const auto it = framework.symbols.find(name); it != framework.symbols.end())
            framework.symbols.erase(it);
    }
}

void SimDesktop::registerSymbol(std::string_view path, std::string_view name, std::any function)
{
    auto& framework = m_frameworks[std::string(path)];
    if (!framework.handle)
        framework.handle = 0x100 + m_frameworks.size();
    framework.symbols[std::string(name)] = std::move(function);
}

void SimDesktop::setDisplayAnimating(std::uint32_t number, bool animating)
{
    if (auto* d = display(number))
        d->animating = animating;
}

void SimDesktop::overrideWindowListEntry(CGWindowID number, std::string key, std::optional<CFValue> value)
{
    if (auto* w = window(number))
        w->listEntryOverrides[std::move(key)] = std::move(value);
}

// MARK: Window-server answers

CFValue SimDesktop::windowListEntry(const SimWindow& window) const
{
    const Rect frame = window.frame.standardized();
    CFValue entry = CFValue::dictionary();
    entry.set("kCGWindowAlpha", 1.0);
    entry.set("kCGWindowBounds",
        CFValue::dictionary({ { "Height", frame.height() }, { "Width", frame.width() }, { "X", frame.minX() },
            { "Y", frame.minY() } }));
    if (isOnShownSpace(window) && !window.minimized)
        entry.set("kCGWindowIsOnscreen", true);
    entry.set("kCGWindowLayer", window.layer);
    if (window.title)
        entry.set("kCGWindowName", *window.title);
    entry.set("kCGWindowNumber", CFValue(std::int64_t { window.number }));
    if (const auto app = m_apps.find(window.pid); app != m_apps.end() && app->second.name)
        entry.set("kCGWindowOwnerName", *app->second.name);
    entry.set("kCGWindowOwnerPID", window.pid);
    entry.set("kCGWindowSharingState", 1);
    entry.set("kCGWindowStoreType", 1);
    for (const auto& [key, value] : window.listEntryOverrides) {
        if (value)
            entry.set(key, *value);
        else
            entry.remove(key);
    }
    return entry;
}

CFValue SimDesktop::spaceDictionary(const SimSpace& space) const
{
    CFValue dictionary = CFValue::dictionary();
    if (space.idKeys == SpaceIdKeys::Both || space.idKeys == SpaceIdKeys::ManagedSpaceIDOnly)
        dictionary.set("ManagedSpaceID", CFValue(space.id));
    if (space.idKeys == SpaceIdKeys::Both || space.idKeys == SpaceIdKeys::Id64Only)
        dictionary.set("id64", CFValue(space.id));
    dictionary.set("type", space.type);
    if (space.uuid)
        dictionary.set("uuid", *space.uuid);
    return dictionary;
}

CFValue SimDesktop::managedDisplaySpaces()
{
    CFValue out = CFValue::array();
    bool first = true;
    for (const auto* d : displays()) {
        CFValue entry = CFValue::dictionary();
        if (const auto* current = space(d->currentSpace))
            entry.set("Current Space", spaceDictionary(*current));
        std::string name;
        if (first && m_primaryDisplayName == PrimaryDisplayName::Main)
            name = "Main";
        else
            name = d->uuid ? d->uuid->toString() : std::to_string(d->number);
        entry.set("Display Identifier", name);
        CFValue spaces = CFValue::array();
        for (const auto id : d->spaces)
            spaces.append(spaceDictionary(*space(id)));
        entry.set("Spaces", std::move(spaces));
        out.append(std::move(entry));
        first = false;
    }
    return out;
}

// MARK: Time

MonotonicTime SimDesktop::now() const
{
    return m_changeTime ? *m_changeTime : Clock::current().monotonicNow();
}

void SimDesktop::block(std::chrono::nanoseconds duration)
{
    if (duration.count() <= 0)
        return;
    if (m_options.clock)
        m_options.clock->advance(duration);
    else
        std::this_thread::sleep_for(duration);
}

void SimDesktop::schedule(std::chrono::nanoseconds after, std::function<void(SimDesktop&)> change)
{
    scheduleAt(now() + after, std::move(change));
}

void SimDesktop::scheduleAt(MonotonicTime at, std::function<void(SimDesktop&)> change)
{
    m_scheduled.push_back({ at, m_nextSequence++, std::move(change) });
}

void SimDesktop::settle()
{
    if (m_settling)
        return;
    // Cleared however a change ends, so that a change that throws leaves the desktop usable.
    struct Settling {
        SimDesktop& desktop;
        explicit Settling(SimDesktop& d)
            : desktop(d)
        {
            desktop.m_settling = true;
        }
        ~Settling()
        {
            desktop.m_settling = false;
            desktop.m_changeTime.reset();
        }
    } settling(*this);
    for (;;) {
        const auto due = Clock::current().monotonicNow();
        auto next = m_scheduled.end();
        for (auto it = m_scheduled.begin(); it != m_scheduled.end(); ++it) {
            if (it->at > due)
                continue;
            if (next == m_scheduled.end() || it->at < next->at || (it->at == next->at && it->sequence < next->sequence))
                next = it;
        }
        if (next == m_scheduled.end())
            break;
        auto change = std::move(next->change);
        m_changeTime = next->at;
        m_scheduled.erase(next);
        change(*this);
    }
}

} // namespace kavelo::sim
