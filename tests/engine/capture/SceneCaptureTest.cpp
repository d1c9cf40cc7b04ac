#include "engine/capture/Capture.h"

#include "engine/restore/Restore.h"

#include "base/JsonReader.h"
#include "platform/sim/Scene.h"
#include "support/ScriptHostFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace kavelo;
using namespace kavelo::testing;

namespace {

std::vector<std::string> shippedScenes()
{
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(KAVELO_SCENES_DIR)) {
        if (entry.path().extension() == ".json")
            paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

JsonValue readJson(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    auto parsed = JsonReader::parse(text.str());
    EXPECT_TRUE(parsed.value) << path;
    return parsed.value ? *parsed.value : JsonValue();
}

const JsonValue::Array& items(const JsonValue& value, std::string_view key)
{
    static const JsonValue::Array none;
    const auto* v = value.find(key);
    return v && v->asArray() ? *v->asArray() : none;
}

std::optional<std::string> text(const JsonValue& value, std::string_view key)
{
    const auto* v = value.find(key);
    return v && v->asString() ? std::optional(*v->asString()) : std::nullopt;
}

bool flag(const JsonValue& value, std::string_view key)
{
    const auto* v = value.find(key);
    return v && v->asBool().value_or(false);
}

std::optional<std::int64_t> whole(const JsonValue& value, std::string_view key)
{
    const auto* v = value.find(key);
    return v ? v->asInt64() : std::nullopt;
}

Rect rect(const JsonValue& value)
{
    const auto& outer = *value.find("frame")->asArray();
    const auto& origin = *outer[0].asArray();
    const auto& size = *outer[1].asArray();
    return Rect(*origin[0].asDouble(), *origin[1].asDouble(), *size[0].asDouble(), *size[1].asDouble());
}

// The addresses an integration captures from a window's tabs: browser pages only.
std::vector<Url> pages(const JsonValue& state)
{
    std::vector<Url> out;
    for (const auto& tab : items(state, "tabs")) {
        const std::string& address = *tab.asString();
        if (!address.starts_with("chrome://") && !address.starts_with("favorites://"))
            out.push_back(*Url::parse(address));
    }
    return out;
}

class SceneCaptureTest : public SimTest {
protected:
    sim::SimScriptHost host { desk };

    WorkspaceSnapshot capture()
    {
        Capture::Options options;
        options.enabledAdapters = { "finder", "chromium", "safari" };
        return executor.run(Capture::snapshot(options));
    }
};

} // namespace

// Every shipped scene loads with the script host, and a capture of it (trust granted) holds the
// displays, desktops, applications, windows and context the scene describes. Windows that are
// never captured as they stand (panels, private browsing) are not looked for.
TEST(ShippedScenes, CaptureHoldsWhatTheSceneSays)
{
    const auto scenes = shippedScenes();
    ASSERT_GE(scenes.size(), 2u);
    for (const auto& path : scenes) {
        SCOPED_TRACE(path);
        SimScene scene;
        sim::SimScriptHost host { scene.desk };
        sim::Scene::loadFile(host, path);
        scene.desk.setTrusted(true);
        Capture::Options options;
        options.enabledAdapters = { "finder", "chromium", "safari" };
        const WorkspaceSnapshot snapshot = scene.executor.run(Capture::snapshot(options));
        const JsonValue json = readJson(path);

        const auto& displays = items(json, "displays");
        ASSERT_EQ(snapshot.displays.size(), displays.size());
        for (std::size_t d = 0; d < displays.size(); ++d) {
            EXPECT_EQ(snapshot.displays[d].frame, rect(displays[d]));
            const auto desktops = displays[d].find("desktops");
            const std::int64_t expected = !desktops ? 1
                : desktops->asArray()               ? std::int64_t(desktops->asArray()->size())
                                                    : *desktops->asInt64();
            ASSERT_TRUE(snapshot.desktops);
            EXPECT_EQ(std::count_if(snapshot.desktops->begin(), snapshot.desktops->end(),
                          [&](const DesktopSnapshot& s) { return s.displayID == snapshot.displays[d].id; }),
                expected);
        }

        for (const auto& app : items(json, "applications")) {
            const auto* running = app.find("running");
            if ((running && !running->asBool().value_or(true))
                || text(app, "activationPolicy").value_or("regular") != "regular")
                continue;
            const auto name = text(app, "name");
            SCOPED_TRACE(name.value_or("?"));
            const auto captured = std::find_if(snapshot.applications.begin(), snapshot.applications.end(),
                [&](const ApplicationSnapshot& a) { return a.name == name; });
            ASSERT_NE(captured, snapshot.applications.end());
            for (const auto& window : items(app, "windows")) {
                const auto browser = window.find("browser");
                const auto safari = window.find("safari");
                if (whole(window, "layer").value_or(0) != 0 || window.find("subrole")
                    || (browser && text(*browser, "mode").value_or("normal") != "normal")
                    || (safari && text(*safari, "kind").value_or("normal") != "normal"))
                    continue;
                const auto title = text(window, "title");
                SCOPED_TRACE(title.value_or("?"));
                const auto found = std::find_if(captured->windows.begin(), captured->windows.end(),
                    [&](const WindowSnapshot& w) { return w.title == title; });
                ASSERT_NE(found, captured->windows.end());
                EXPECT_EQ(found->isMinimized, flag(window, "minimized"));
                EXPECT_EQ(found->isFullscreen, flag(window, "fullscreen"));
                EXPECT_EQ(found->documentURL,
                    text(window, "document") ? Url::parse(*text(window, "document")) : std::nullopt);
                const std::size_t displayIndex = std::size_t(whole(window, "display").value_or(0));
                if (!flag(window, "fullscreen")) {
                    EXPECT_EQ(found->frame, rect(window));
                    if (window.find("display") || window.find("desktop")) {
                        ASSERT_TRUE(found->desktop);
                        EXPECT_EQ(found->desktop->displayID, snapshot.displays[displayIndex].id);
                        EXPECT_EQ(found->desktop->index, whole(window, "desktop").value_or(0));
                    }
                } else {
                    EXPECT_EQ(found->displayID, snapshot.displays[displayIndex].id);
                }
                std::vector<Url> context;
                if (const auto folder = text(window, "folder"))
                    context = { *Url::fromLocalPath(*folder, true) };
                else if (browser || safari)
                    context = pages(browser ? *browser : *safari);
                if (!context.empty()) {
                    ASSERT_TRUE(captured->context);
                    const auto& windows = captured->context->windows;
                    const auto paired = std::find_if(windows.begin(), windows.end(),
                        [&](const ContextWindow& c) { return c.sourceWindowIndex == found->index; });
                    ASSERT_NE(paired, windows.end());
                    EXPECT_EQ(paired->urls, context);
                }
            }
        }
    }
}

// Scrambling the demo desktop quits applications, moves and resizes windows and removes a desktop:
// a capture afterwards shows each of these against the capture before.
TEST_F(SceneCaptureTest, ScrambleChangesWhatACaptureSees)
{
    sim::Scene::loadFile(host, std::string(KAVELO_SCENES_DIR) + "/demo.json");
    desk.setTrusted(true);
    const WorkspaceSnapshot before = capture();
    const auto report = desk.scramble(7);
    const WorkspaceSnapshot after = capture();

    EXPECT_FALSE(report.quit.empty());
    EXPECT_EQ(after.applications.size(), before.applications.size() - report.quit.size());
    ASSERT_TRUE(before.desktops && after.desktops);
    EXPECT_EQ(after.desktops->size(), before.desktops->size() - 1);
    ASSERT_TRUE(report.removedDesktop);

    std::size_t moved = 0;
    for (const auto& app : after.applications) {
        const auto earlier = std::find_if(before.applications.begin(), before.applications.end(),
            [&](const ApplicationSnapshot& a) { return a.bundleIdentifier == app.bundleIdentifier; });
        ASSERT_NE(earlier, before.applications.end()) << app.name;
        for (const auto& window : app.windows) {
            const auto same = std::find_if(earlier->windows.begin(), earlier->windows.end(),
                [&](const WindowSnapshot& w) { return w.title == window.title; });
            ASSERT_NE(same, earlier->windows.end());
            if (window.isFullscreen) {
                EXPECT_EQ(window.frame, same->frame) << "full-screen windows stay";
                continue;
            }
            moved += window.frame != same->frame;
            const auto& display = *std::find_if(after.displays.begin(), after.displays.end(),
                [&](const DisplaySnapshot& d) { return d.id == window.displayID; });
            EXPECT_TRUE(display.visibleFrame.contains(window.frame.origin)) << *window.title;
        }
    }
    EXPECT_GE(moved, 3u);

    // The same seed scrambles the same way.
    SimScene again;
    sim::SimScriptHost otherHost { again.desk };
    sim::Scene::loadFile(otherHost, std::string(KAVELO_SCENES_DIR) + "/demo.json");
    const auto repeated = again.desk.scramble(7);
    EXPECT_EQ(repeated.quit, report.quit);
    EXPECT_EQ(repeated.moved, report.moved);
    EXPECT_EQ(repeated.removedDesktop, report.removedDesktop);
}

// The demonstration the demo desktop is for: save it, scramble it, restore it, and every window
// is back on its display, with its frame, minimized or in full screen as before, and its folder or
// tabs; the removed desktop is made again. (A window of the removed desktop goes to the desktop
// made for it, which Mission Control adds last, so desktop positions are not compared. A
// relaunched Chromium browser shows one window, which takes the tabs of every saved window, so
// only its addresses are compared.)
TEST_F(SceneCaptureTest, DemoComesBackAfterScrambling)
{
    sim::Scene::loadFile(host, std::string(KAVELO_SCENES_DIR) + "/demo.json");
    desk.setTrusted(true);
    const WorkspaceSnapshot before = capture();
    const auto report = desk.scramble(11);
    ASSERT_FALSE(report.quit.empty());
    ASSERT_TRUE(report.removedDesktop);

    Restore::Options options;
    options.enabledAdapters = { "finder", "chromium", "safari" };
    const Workspace workspace(Uuid::random(), "Demo", "square.stack.3d.up", "teal", before);
    executor.run(Restore::run(workspace, options, [](const RestoreReport::Item&) {}));
    const WorkspaceSnapshot after = capture();

    const auto windows = [](const WorkspaceSnapshot& snapshot) {
        std::map<std::string, const WindowSnapshot*> out;
        for (const auto& application : snapshot.applications) {
            if (application.context && application.context->adapter == "chromium")
                continue;
            for (const auto& window : application.windows)
                out[application.name + " / " + window.title.value_or("")] = &window;
        }
        return out;
    };
    const auto restored = windows(after);
    for (const auto& [key, want] : windows(before)) {
        SCOPED_TRACE(key);
        const auto found = restored.find(key);
        ASSERT_NE(found, restored.end());
        const WindowSnapshot& got = *found->second;
        EXPECT_EQ(got.displayID, want->displayID);
        EXPECT_EQ(got.isMinimized, want->isMinimized);
        EXPECT_EQ(got.isFullscreen, want->isFullscreen);
        if (!want->isFullscreen) {
            ASSERT_TRUE(got.desktop && want->desktop);
            EXPECT_EQ(got.desktop->displayID, want->desktop->displayID);
            EXPECT_NEAR(got.frame.minX(), want->frame.minX(), 2);
            EXPECT_NEAR(got.frame.minY(), want->frame.minY(), 2);
            EXPECT_NEAR(got.frame.width(), want->frame.width(), 2);
            EXPECT_NEAR(got.frame.height(), want->frame.height(), 2);
        }
    }
    ASSERT_TRUE(after.desktops);
    EXPECT_EQ(after.desktops->size(), before.desktops->size());
    for (const auto& application : before.applications) {
        if (!application.context)
            continue;
        const auto again = std::find_if(after.applications.begin(), after.applications.end(),
            [&](const ApplicationSnapshot& a) { return a.bundleIdentifier == application.bundleIdentifier; });
        ASSERT_NE(again, after.applications.end());
        ASSERT_TRUE(again->context) << application.name;
        std::multiset<std::string> wanted;
        std::multiset<std::string> got;
        for (const auto& window : application.context->windows)
            for (const auto& url : window.urls)
                wanted.insert(url.text());
        for (const auto& window : again->context->windows)
            for (const auto& url : window.urls)
                got.insert(url.text());
        EXPECT_EQ(got, wanted) << application.name;
    }
}

// Saved, then scrambled and restored twice, with and without the integrations, the demo desktop
// is captured whole: Safari's window, back on a desktop the display no longer shows (Safari then leaves it out
// of its window list), is verified through the window server like the listed ones, so no capture
// skips it or its tabs, and a workspace saved then keeps all 11 windows.
TEST(DemoDesktop, AfterTwoRestoresEveryCaptureKeepsEveryWindow)
{
    for (const bool integrations : { true, false }) {
        SCOPED_TRACE(integrations ? "with the integrations" : "without");
        SimScene scene;
        sim::SimScriptHost host { scene.desk };
        sim::Scene::loadFile(host, std::string(KAVELO_SCENES_DIR) + "/demo.json");
        scene.desk.setTrusted(true);
        Capture::Options options;
        if (integrations)
            options.enabledAdapters = { "finder", "chromium", "safari" };
        const auto capture = [&] { return scene.executor.run(Capture::snapshot(options)); };
        const WorkspaceSnapshot saved = capture();
        ASSERT_EQ(saved.windowCount(), 11u);

        Restore::Options restoreOptions;
        restoreOptions.enabledAdapters = options.enabledAdapters;
        const Workspace workspace(Uuid::random(), "Demo", "square.stack.3d.up", "teal", saved);
        // Scrambles after which Safari's window goes back to a desktop its display does not show.
        for (const std::uint64_t seed : { 2, 102 }) {
            scene.desk.scramble(seed);
            scene.executor.run(Restore::run(workspace, restoreOptions, [](const RestoreReport::Item&) {}));
            scene.clock.advance(std::chrono::seconds(5));
        }
        std::vector<sim::SimWindow*> safariWindows;
        for (auto* window : scene.desk.windowsInOrder()) {
            const auto* application = scene.desk.application(window->pid);
            if (application && application->bundleIdentifier == std::optional<std::string>("com.apple.Safari"))
                safariWindows.push_back(window);
        }
        ASSERT_EQ(safariWindows.size(), 1u);
        ASSERT_FALSE(scene.desk.isOnShownSpace(*safariWindows.front())) << "the case this test is for";

        for (int again = 0; again < 2; ++again) {
            const WorkspaceSnapshot after = capture();
            EXPECT_EQ(after.windowCount(), 11u);
            EXPECT_FALSE(after.notes) << after.notes->front();
            const auto safari = std::find_if(after.applications.begin(), after.applications.end(),
                [](const ApplicationSnapshot& a) { return a.bundleIdentifier == "com.apple.Safari"; });
            ASSERT_NE(safari, after.applications.end());
            EXPECT_EQ(safari->windows.size(), 1u);
            if (integrations) {
                ASSERT_TRUE(safari->context);
                EXPECT_EQ(safari->context->urlCount(), 2u);
            }
        }
    }
}

namespace {

// Where a window of the simulated desktop is, as a person sees it: the display, the frame, and
// minimized or in full screen; `desktop` tells desktops apart, not where they stand.
struct Where {
    std::uint32_t display = 0;
    Rect frame;
    bool minimized = false;
    bool fullscreen = false;
    sim::SpaceID desktop = 0;
};

// Every window of the desktop by application and title.
std::map<std::string, Where> windowsOf(sim::SimDesktop& desk)
{
    desk.settle();
    std::map<std::string, Where> out;
    for (auto* window : desk.windowsInOrder()) {
        const auto* app = desk.application(window->pid);
        if (!app || window->layer != 0 || window->spaces.empty())
            continue;
        const auto* space = desk.space(window->spaces.front());
        Where where { .display = desk.displayOf(*window).value_or(0),
            .frame = window->frame,
            .minimized = window->minimized,
            .fullscreen = space && space->type != 0,
            .desktop = window->spaces.front() };
        EXPECT_TRUE(out.emplace(app->name.value_or("?") + " / " + window->title.value_or(""), where).second)
            << "two windows " << window->title.value_or("");
    }
    return out;
}

// Which windows share a desktop: the groups of window names, each display's desktops apart.
std::set<std::set<std::string>> desktopGroups(const std::map<std::string, Where>& windows)
{
    std::map<sim::SpaceID, std::set<std::string>> groups;
    for (const auto& [name, where] : windows) {
        if (!where.fullscreen)
            groups[where.desktop].insert(name);
    }
    std::set<std::set<std::string>> out;
    for (auto& [id, names] : groups)
        out.insert(std::move(names));
    return out;
}

} // namespace

// A person saves the demo desktop and then, again and again, presses Scramble and restores: every
// time every window is back on its display, with its frame, minimized or in full screen as saved,
// with the windows that shared a desktop together again; nothing is skipped or fails, and no wait
// for a window runs out (the relaunched applications show their windows where they can be seen,
// whatever the display shows after the last restore). Several sessions of eight rounds, each
// round with a seed of its own.
TEST(DemoDesktop, EveryScrambleIsUndoneByARestore)
{
    for (std::uint64_t session = 0; session < 6; ++session) {
        SimScene scene;
        sim::SimScriptHost host { scene.desk };
        sim::Scene::loadFile(host, std::string(KAVELO_SCENES_DIR) + "/demo.json");
        scene.desk.setTrusted(true);
        Capture::Options captureOptions;
        captureOptions.enabledAdapters = { "finder", "chromium", "safari" };
        const Workspace saved(Uuid::random(), "Demo", "square.stack.3d.up", "teal",
            scene.executor.run(Capture::snapshot(captureOptions)));
        const auto expected = windowsOf(scene.desk);
        ASSERT_EQ(expected.size(), 11u);

        for (std::uint64_t round = 0; round < 8; ++round) {
            const std::uint64_t seed = session * 1000 + round * 7 + 1;
            SCOPED_TRACE("seed " + std::to_string(seed));
            ASSERT_FALSE(scene.desk.scramble(seed).quit.empty());

            Restore::Options options;
            options.enabledAdapters = { "finder", "chromium", "safari" };
            const auto started = scene.clock.monotonicNow();
            const RestoreReport report = scene.executor.run(Restore::run(saved, options, {}));
            EXPECT_LT(scene.clock.monotonicNow() - started, options.launchTimeout);
            for (const auto& item : report.items) {
                EXPECT_NE(item.status.kind(), RestoreReport::Status::Kind::skipped)
                    << item.app << " / " << item.title.value_or("") << ": " << item.status.text();
                EXPECT_NE(item.status.kind(), RestoreReport::Status::Kind::failed)
                    << item.app << " / " << item.title.value_or("") << ": " << item.status.text();
            }

            const auto actual = windowsOf(scene.desk);
            for (const auto& [name, want] : expected) {
                SCOPED_TRACE(name);
                const auto found = actual.find(name);
                ASSERT_NE(found, actual.end());
                const Where& got = found->second;
                EXPECT_EQ(got.display, want.display);
                EXPECT_EQ(got.frame, want.frame);
                EXPECT_EQ(got.minimized, want.minimized);
                EXPECT_EQ(got.fullscreen, want.fullscreen);
            }
            EXPECT_EQ(actual.size(), expected.size()) << "no window more";

            EXPECT_EQ(desktopGroups(actual), desktopGroups(expected));
            scene.clock.advance(std::chrono::seconds(5));
        }
    }
}

// The same on a slow machine: every accessibility call takes 50 ms, so the waits for a window
// (unminimized, framed) pause past their deadlines; a window that did what was asked is still
// counted as done, and every scrambled window comes back. At 5 and 20 ms a call, the Safari the
// scramble quit reopens its window on a desktop not shown, where Safari does not list it: it is
// still checked and put back. With seeds 1 and 15 the readings of Terminal's full screen take so
// long that the deadline passes in the middle of a run of agreeing readings: the run is finished.
TEST(DemoDesktop, ASlowMachineStillGetsEveryWindowBack)
{
    // Each cost with the scrambles that showed a fault at it.
    struct Case {
        int callMilliseconds;
        std::uint64_t seed;
    };
    for (const Case& slow : { Case { 50, 8 }, Case { 50, 22 }, Case { 50, 29 }, Case { 5, 8 }, Case { 20, 8 },
             Case { 50, 1 }, Case { 50, 15 } }) {
        const std::uint64_t seed = slow.seed;
        SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(slow.callMilliseconds) + " ms a call");
        async::VirtualExecutor executor;
        sim::SimDesktop desk { sim::SimDesktop::Options { .clock = &executor.manualClock(),
            .accessibilityCallTime = std::chrono::milliseconds(slow.callMilliseconds) } };
        const platform::ScopedPlatform installed { desk };
        sim::SimScriptHost host { desk };
        sim::Scene::loadFile(host, std::string(KAVELO_SCENES_DIR) + "/demo.json");
        desk.setTrusted(true);
        Capture::Options captureOptions;
        captureOptions.enabledAdapters = { "finder", "chromium", "safari" };
        const Workspace saved(
            Uuid::random(), "Demo", "square.stack.3d.up", "teal", executor.run(Capture::snapshot(captureOptions)));
        const auto expected = windowsOf(desk);
        desk.scramble(seed);

        Restore::Options options;
        options.enabledAdapters = { "finder", "chromium", "safari" };
        const RestoreReport report = executor.run(Restore::run(saved, options, {}));
        for (const auto& item : report.items) {
            EXPECT_NE(item.status.kind(), RestoreReport::Status::Kind::skipped)
                << item.app << " / " << item.title.value_or("") << ": " << item.status.text();
            EXPECT_NE(item.status.kind(), RestoreReport::Status::Kind::failed)
                << item.app << " / " << item.title.value_or("") << ": " << item.status.text();
        }
        const auto actual = windowsOf(desk);
        for (const auto& [name, want] : expected) {
            SCOPED_TRACE(name);
            const auto found = actual.find(name);
            ASSERT_NE(found, actual.end());
            EXPECT_EQ(found->second.frame, want.frame);
            EXPECT_EQ(found->second.minimized, want.minimized);
        }
    }
}
