/*
 * Loads JSON scenes into a simulated desktop and checks what they set up: installed and running
 * applications, their windows, files and folders, icons, trust prompting, errors for malformed
 * scenes, and window dragging. The fixture's open() turns the launch services' completion-handler
 * calls into a task through request() and runs it on the virtual executor, so launch delays show
 * as virtual time passed. windowsOf() settles the desktop before listing one process's windows in
 * the desktop's order. Scenes that need browser or file-manager state are loaded through a
 * SimScriptHost, which the window checks then query.
 */
#include "platform/SimFixture.h"

#include "async/Async.h"
#include "base/Error.h"
#include "platform/sim/Scene.h"
#include "platform/sim/SimFileManager.h"
#include "platform/sim/SimLaunchServices.h"
#include "platform/sim/SimScriptHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace kavelo;
using namespace kavelo::platform;
using namespace std::chrono_literals;

namespace {

// The completion handler passes its result to answer, and the task finishes with that result once
// it has been set.
async::Task<OpenResult> request(std::function<void(OpenCompletionHandler)> start)
{
    async::OneShot<OpenResult> answer;
    start([answer](OpenResult result) { answer.set(std::move(result)); });
    co_return co_await answer;
}

class SceneTest : public kavelo::testing::SimTest {
protected:
    sim::SimScriptHost host { desk };

    OpenResult open(const std::vector<Url>& urls, const Url& location)
    {
        // No URLs means launching the application itself; otherwise the URLs are opened with the
        // application at location.
        std::function<void(OpenCompletionHandler)> start = [&](OpenCompletionHandler handler) {
            if (urls.empty())
                desk.launching().openApplication(location, OpenConfiguration {}, std::move(handler));
            else
                desk.launching().openURLs(urls, location, OpenConfiguration {}, std::move(handler));
        };
        return executor.run(request(start));
    }

    std::vector<sim::SimWindow*> windowsOf(std::int32_t pid)
    {
        // Settles first so windows due by now, such as launch windows after their delay, are
        // present before listing.
        desk.settle();
        std::vector<sim::SimWindow*> out;
        for (auto* w : desk.windowsInOrder()) {
            if (w->pid == pid)
                out.push_back(w);
        }
        return out;
    }
};

// Finder is running (no "running": false) with one minimized window on desktop 1 of the only
// display, showing a folder; Chrome is only installed, takes 0.8 s to launch and shows its Start
// window 0.3 s later, with activeTab an index into tabs.
constexpr const char* launchingScene = R"({
  "files": ["/Users/demo/Documents/Plan.md"],
  "folders": ["/Users/demo/Projects"],
  "displays": [{ "frame": [[0, 0], [1440, 900]], "desktops": 2 }],
  "applications": [
    { "bundleIdentifier": "com.apple.finder", "name": "Finder", "icon": "finder.svg",
      "installed": { "documentTime": 0.25 },
      "windows": [{ "title": "Projects", "frame": [[10, 40], [600, 400]], "folder": "/Users/demo/Projects/",
                    "desktop": 1, "minimized": true }] },
    { "bundleIdentifier": "com.google.Chrome", "name": "Google Chrome", "running": false,
      "bundleURL": "file:///Applications/Google%20Chrome.app/",
      "installed": { "launchTime": 0.8, "quit": "refuses", "reopen": "nothing",
        "launchWindows": [{ "title": "Start", "frame": [[100, 100], [900, 600]], "after": 0.3,
                            "browser": { "tabs": ["https://a.test/", "https://b.test/"], "activeTab": 1 } }] } }
  ]
})";

} // namespace

// Installed applications with their launch windows and document windows, running ones with
// folders, simulated files, and icons found beside the scene.
TEST_F(SceneTest, InstalledApplicationsLaunchAsTheSceneSays)
{
    // The icon is written into a per-process temporary folder passed as the scene's base, and the
    // folder is deleted right after loading; the lookup below still gives that path once the
    // folder is gone.
    const auto folder = std::filesystem::temp_directory_path() / ("kavelo-scene-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "finder.svg") << "<svg/>";
    sim::Scene::load(host, launchingScene, folder.string());
    std::filesystem::remove_all(folder);

    // The icon is the installed bundle's, where the views look it up.
    EXPECT_EQ(desk.launching().iconFileOfApplication(*desk.launching().urlForApplication("com.apple.finder")),
        (folder / "finder.svg").string());
    // Chrome's entry names no icon, so none is found.
    EXPECT_FALSE(desk.launching().iconFileOfApplication(*desk.launching().urlForApplication("com.google.Chrome")));
    EXPECT_EQ(desk.files().attributesOfItemAtPath("/Users/demo/Documents/Plan.md")->type, FileType::Regular);
    // Only the file was listed, yet its parent counts as a folder.
    EXPECT_TRUE(desk.files().isFolder("/Users/demo/Documents"));
    // A folder path with a trailing slash is accepted.
    EXPECT_TRUE(desk.files().isFolder("/Users/demo/Projects/"));
    EXPECT_FALSE(desk.files().isFolder("/Users/demo/Documents/Plan.md"));
    // The . and .. parts are collapsed.
    EXPECT_EQ(desk.files().resolvingSymlinksInPath("/Users/demo/./Projects/../Documents/Plan.md"),
        "/Users/demo/Documents/Plan.md");

    // The running file manager: its bundle address is where it is installed; its window shows the folder.
    const auto& finder = *desk.applicationWithBundleIdentifier("com.apple.finder");
    EXPECT_EQ(finder.bundleURL, desk.launching().urlForApplication("com.apple.finder"));
    const auto finderWindows = windowsOf(finder.pid);
    ASSERT_EQ(finderWindows.size(), 1u);
    EXPECT_TRUE(finderWindows[0]->minimized);
    // "desktop": 1 names the second desktop of display 0.
    EXPECT_EQ(finderWindows[0]->spaces, std::vector { desk.desktop(0, 1) });
    // The scene gave the folder with a trailing slash; the host reports it without one.
    EXPECT_EQ(host.finderWindow(finderWindows[0]->number)->folder, "/Users/demo/Projects");

    // A folder opened with the file manager shows in a file-manager window of its own.
    const auto folderAnswer = open({ *Url::parse("file:///Users/demo/Documents/") }, *finder.bundleURL);
    ASSERT_TRUE(folderAnswer.application);
    // Matches the documentTime of 0.25 s: the new window is looked for once 250 ms have passed.
    clock.advance(250ms);
    const auto opened = windowsOf(finder.pid);
    ASSERT_EQ(opened.size(), 2u);
    // The new Documents window comes first in the desktop's order.
    EXPECT_EQ(host.finderWindow(opened[0]->number)->folder, "/Users/demo/Documents");

    // The browser is installed only, with its launch time, behaviours and first window.
    EXPECT_FALSE(desk.applicationWithBundleIdentifier("com.google.Chrome"));
    const auto* chrome = desk.launchServices().installed("com.google.Chrome");
    ASSERT_TRUE(chrome);
    EXPECT_EQ(chrome->location->text(), "file:///Applications/Google%20Chrome.app/");
    EXPECT_EQ(chrome->quit, sim::SimQuit::Refuses);
    EXPECT_EQ(chrome->reopen, sim::SimReopen::Nothing);
    const auto start = clock.monotonicNow();
    const auto answer = open({}, *chrome->location);
    // open() takes exactly the scene's launchTime of 0.8 s of virtual time before answering.
    EXPECT_EQ(clock.monotonicNow() - start, 800ms);
    ASSERT_TRUE(answer.application);
    const std::int32_t pid = answer.application->processIdentifier;
    // The launch window's "after" of 0.3 s counts from the launch's answer: absent at 299 ms,
    // present at 300 ms.
    clock.advance(299ms);
    EXPECT_TRUE(windowsOf(pid).empty());
    clock.advance(1ms);
    const auto launched = windowsOf(pid);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0]->title, "Start");
    const auto* tabs = host.browserWindow(launched[0]->number);
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->tabs, (std::vector<std::string> { "https://a.test/", "https://b.test/" }));
    // activeTab 1 is the second tab.
    EXPECT_EQ(tabs->activeTab, 1u);
}

// The trust prompt grants trust as a person approving it would: only once it was shown, after the
// scene's delay; a plain trust query never shows it.
TEST_F(SceneTest, TrustPromptGrantsTrustLater)
{
    // trustPromptGrantsAfter is in seconds, and the wait starts only when the prompt is first
    // shown, so the 10 s before it count for nothing.
    sim::Scene::load(desk, R"({"trusted": false, "trustPromptGrantsAfter": 2})");
    auto& ax = desk.accessibility();
    clock.advance(10s);
    EXPECT_FALSE(ax.isProcessTrusted());
    // Asking with the prompt option shows the prompt but answers false until the delay ends.
    EXPECT_FALSE(ax.isProcessTrustedWithOptions(true));
    EXPECT_TRUE(desk.trustPromptShown());
    clock.advance(1s);
    EXPECT_FALSE(ax.isProcessTrustedWithOptions(true)); // asking again does not restart the wait
    clock.advance(999ms);
    EXPECT_FALSE(ax.isProcessTrusted());
    clock.advance(1ms);
    // Exactly 2 s after the prompt was first shown (1 s, then 999 ms, then 1 ms) trust is granted.
    EXPECT_TRUE(ax.isProcessTrusted());

    sim::SimDesktop atOnce({ .clock = &clock });
    sim::Scene::load(atOnce, R"({"trusted": false, "trustPromptGrantsAfter": 0})");
    // A delay of 0 grants trust as soon as the prompt is shown.
    atOnce.accessibility().isProcessTrustedWithOptions(true);
    EXPECT_TRUE(atOnce.accessibility().isProcessTrusted());

    sim::SimDesktop never({ .clock = &clock });
    // Without the key the prompt never grants trust, even an hour later.
    sim::Scene::load(never, R"({"trusted": false})");
    EXPECT_FALSE(never.accessibility().isProcessTrustedWithOptions(true));
    clock.advance(1h);
    EXPECT_FALSE(never.accessibility().isProcessTrusted());
}

TEST_F(SceneTest, MalformedAdditionsNameThePlace)
{
    struct Case {
        const char* json;
        const char* fragment;
        bool withHost = true;
    };
    const char* display = R"("displays": [{"frame": [[0,0],[100,100]]}])";
    // Wraps the application JSON in a scene with one 100 by 100 display.
    const auto scene = [&](const std::string& applications) {
        return std::string("{") + display + R"(, "applications": [)" + applications + "]}";
    };
    const std::string window = R"("frame": [[0,0],[10,10]])";
    // Each scene must fail to load with an Error whose description contains the fragment; a load
    // that succeeds fails the test.
    const Case cases[] = {
        { R"({"trustPromptGrantsAfter": -1})", "trustPromptGrantsAfter" },
        { R"({"files": ["relative.txt"]})", "scene.files" },
        { R"({"folders": [3]})", "scene.folders" },
    };
    const std::pair<std::string, const char*> applicationCases[] = {
        { R"({"windows": [{)" + window + R"(, "folder": "/x"}]})", "need the script host" },
        { R"({"windows": [{)" + window + R"(, "folder": "/x", "browser": {}}]})", "not several" },
        { R"({"windows": [{)" + window + R"(, "folder": "x"}]})", "windows[0].folder" },
        { R"({"windows": [{)" + window + R"(, "browser": {"tabs": []}}]})", "browser.tabs" },
        { R"({"windows": [{)" + window + R"(, "browser": {"tabs": ["a"], "activeTab": 1}}]})", "activeTab" },
        { R"({"windows": [{)" + window + R"(, "browser": {"mode": "secret"}}]})", "browser.mode" },
        { R"({"windows": [{)" + window + R"(, "safari": {"kind": "odd"}}]})", "safari.kind" },
        { R"({"running": false, "bundleIdentifier": "a.b"})", "running" },
        { R"({"running": false, "bundleIdentifier": "a.b", "installed": true, "windows": []})", "windows" },
        { R"({"installed": true})", "needs a bundle identifier" },
        { R"({"bundleIdentifier": "a.b", "installed": 3})", "installed" },
        { R"({"bundleIdentifier": "a.b", "installed": {"reopen": "twice"}})", "installed.reopen" },
        { R"({"bundleIdentifier": "a.b", "installed": {"launchTime": "soon"}})", "launchTime" },
        { R"({"bundleIdentifier": "a.b", "installed": {"launchWindows": [{)" + window + R"(, "desktop": 0}]}})",
            "launchWindows[0].desktop" },
        { R"({"bundleIdentifier": "a.b", "installed": true, "icon": "no-such-icon.svg"})", "no icon file" },
        { R"({"bundleIdentifier": "a.b", "icon": "x.svg"})", "needs \"installed\"" },
        { R"({"icon": "x.svg"})", "icon" },
    };
    for (const auto& c : cases) {
        // A fresh desktop and host per case, so no scene's additions reach another.
        sim::SimDesktop other;
        sim::SimScriptHost otherHost(other);
        try {
            sim::Scene::load(otherHost, c.json);
            ADD_FAILURE() << c.json;
        } catch (const Error& error) {
            EXPECT_NE(error.description().find(c.fragment), std::string::npos) << error.description();
        }
    }
    for (const auto& [application, fragment] : applicationCases) {
        sim::SimDesktop other;
        sim::SimScriptHost otherHost(other);
        // A folder window needs the script host, so that one case loads into the plain desktop to
        // reach that error; the others load through a host so only their own fault is reported.
        const bool needsNoHost = std::string_view(fragment) == "need the script host";
        try {
            if (needsNoHost)
                sim::Scene::load(other, scene(application));
            else
                sim::Scene::load(otherHost, scene(application));
            ADD_FAILURE() << application;
        } catch (const Error& error) {
            EXPECT_NE(error.description().find(fragment), std::string::npos) << error.description();
        }
    }
}

// A person dragging a window: its frame follows; a window dragged onto another display goes to the
// desktop shown there; a full-screen window does not move.
TEST_F(SceneTest, DraggingAWindow)
{
    desk.addDisplay({ .frame = { 0, 0, 1440, 900 } });
    // The second display starts at x = 1440, right of the first, and has two desktops; the second
    // of them is shown.
    const auto& second = desk.addDisplay({ .frame = { 1440, 0, 1920, 1080 }, .desktops = 2 });
    desk.showSpace(second.spaces[1]);
    const auto pid = desk.addApplication({ .bundleIdentifier = "com.example.Notes" }).pid;
    const auto window = desk.addWindow({ .pid = pid, .frame = { 100, 100, 400, 300 } }).number;
    const auto full = desk.addWindow({ .pid = pid, .frame = { 100, 100, 400, 300 }, .fullscreen = true }).number;

    // Dragging sets the origin and keeps the 400 by 300 size.
    desk.dragWindow(window, { 200, 150 });
    EXPECT_EQ(desk.window(window)->frame, Rect(200, 150, 400, 300));
    // Still on the first display, so the window stays on its only desktop.
    EXPECT_EQ(desk.window(window)->spaces, std::vector { desk.desktop(0, 0) });
    desk.dragWindow(window, { 1600, 200 });
    // x = 1600 lies on the second display, so the window goes to the desktop shown there, index 1,
    // not the display's first.
    EXPECT_EQ(desk.window(window)->spaces, std::vector { desk.desktop(1, 1) });

    const Rect fullFrame = desk.window(full)->frame;
    desk.dragWindow(full, { 10, 10 });
    // A full-screen window keeps its frame when dragged.
    EXPECT_EQ(desk.window(full)->frame, fullFrame);
}
