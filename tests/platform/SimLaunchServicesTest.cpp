/*
 * Tests the simulated launch services that a SimTest scene installs as the platform, driving each
 * open request to its answer on the executor's virtual clock. The fixture installs an editor
 * bundle with a splash window and a delayed main window. Each test then reads the results back
 * through the desktop's windows, running applications and recorded requests. Window timings are
 * checked by running the executor for fixed spans after the answer, so each assertion depends on
 * the virtual time already spent by earlier steps.
 */
#include "platform/SimFixture.h"

#include "async/Async.h"
#include "platform/sim/SimFileManager.h"
#include "platform/sim/SimLaunchServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace kavelo;
using namespace kavelo::platform;
using namespace std::chrono_literals;
using sim::SimAppWindow;
using sim::SimInstalledApplication;

namespace {

// Starts a request and waits for its completion handler.
async::Task<OpenResult> request(std::function<void(OpenCompletionHandler)> start)
{
    // The handler captures the OneShot by value, so it can still be called after start has
    // returned; the coroutine resumes only when set is called.
    async::OneShot<OpenResult> answer;
    start([answer](OpenResult result) { answer.set(std::move(result)); });
    co_return co_await answer;
}

// Every test starts from one 1440×900 display and the installed editor, whose bundle location is
// kept in editor.
class SimLaunchServicesTest : public kavelo::testing::SimTest {
protected:
    void SetUp() override
    {
        desk.addDisplay({ .frame = { 0, 0, 1440, 900 } });
        // Window delays count from the moment the launch answers: the splash appears at once and
        // closes 1 s later, and the main window opens 2 s later.
        editor = &launch().install({ .bundleIdentifier = "com.example.editor",
            .name = "Editor",
            .windows
            = { SimAppWindow { .setup = { .frame = { 0, 0, 300, 200 }, .title = "Welcome" }, .closeAfter = 1s },
                SimAppWindow { .setup = { .frame = { 100, 100, 800, 600 }, .title = "Main" }, .after = 2s } } });
    }

    sim::SimLaunchServices& launch() { return desk.launchServices(); }

    OpenResult openApplication(const Url& location, OpenConfiguration configuration = {})
    {
        // Capturing location and configuration by reference holds only because executor.run drives
        // the request to its answer before this function returns.
        std::function<void(OpenCompletionHandler)> start = [&](OpenCompletionHandler handler) {
            desk.launching().openApplication(location, configuration, std::move(handler));
        };
        // The run advances the virtual clock through any launch delay, which is why elapsed()
        // grows after each call.
        return executor.run(request(start));
    }
    OpenResult openURLs(const std::vector<Url>& urls, const Url& location)
    {
        std::function<void(OpenCompletionHandler)> start = [&](OpenCompletionHandler handler) {
            desk.launching().openURLs(urls, location, OpenConfiguration {}, std::move(handler));
        };
        return executor.run(request(start));
    }

    // Returns the titles of pid's windows in the desktop's window order, with an untitled window
    // read as an empty string.
    std::vector<std::string> titles(std::int32_t pid)
    {
        // Settling first lets window changes that are due at the current time show before the
        // windows are read.
        desk.settle();
        std::vector<std::string> out;
        for (const auto* window : desk.windowsInOrder()) {
            if (window->pid == pid)
                out.push_back(window->title.value_or(""));
        }
        return out;
    }

    // Dereferences without a check; the location is set by install in SetUp.
    Url location() const { return *editor->location; }

    SimInstalledApplication* editor = nullptr;
};

} // namespace

TEST_F(SimLaunchServicesTest, LaunchAnswersWhenTheProcessRunsAndTheWindowsFollow)
{
    EXPECT_EQ(desk.launching().urlForApplication("com.example.editor"), location());
    EXPECT_EQ(location().text(), "file:///Applications/Editor.app/");
    EXPECT_FALSE(desk.launching().urlForApplication("com.example.other"));

    // A successful launch answers after 500 ms of virtual time, and only once the process is
    // listed as running.
    const auto answer = openApplication(location(), OpenConfiguration { .activates = false });
    EXPECT_EQ(elapsed(), 500ms);
    ASSERT_TRUE(answer.application);
    EXPECT_FALSE(answer.error);
    const std::int32_t pid = answer.application->processIdentifier;
    EXPECT_EQ(answer.application->bundleIdentifier, "com.example.editor");
    EXPECT_EQ(answer.application->bundleURL, location());
    ASSERT_EQ(desk.applications().runningApplications("com.example.editor").size(), 1u);
    ASSERT_EQ(launch().requests().size(), 1u);
    EXPECT_FALSE(launch().requests()[0].configuration.activates);

    // The splash shows at once and closes after 1 s; the main window comes at 2 s.
    EXPECT_EQ(titles(pid), std::vector<std::string> { "Welcome" });
    // Virtual time is now 1.5 s: the splash's 1 s lifetime has passed and the main window is not
    // yet due.
    executor.runFor(1s);
    EXPECT_TRUE(titles(pid).empty());
    executor.runFor(1s);
    EXPECT_EQ(titles(pid), std::vector<std::string> { "Main" });
}

TEST_F(SimLaunchServicesTest, RefusalsAndOddAnswers)
{
    // No application at that location: the request fails inside the call.
    const auto missing = openApplication(*Url::parse("file:///Applications/Nothing.app/"));
    // Elapsed time is still 0, so the failure was delivered without waiting for a launch.
    EXPECT_EQ(elapsed(), 0ns);
    ASSERT_TRUE(missing.error);
    EXPECT_FALSE(missing.application);

    editor->launchError = PlatformError { "NSOSStatusErrorDomain", -10810, "The application is damaged." };
    const auto refused = openApplication(location());
    // A refused launch still costs the 500 ms launch delay, and it leaves no process running.
    EXPECT_EQ(elapsed(), 500ms);
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->localizedDescription, "The application is damaged.");
    EXPECT_TRUE(desk.applications().runningApplications("com.example.editor").empty());

    editor->launchError.reset();
    editor->answersWithNothing = true;
    // With answersWithNothing the handler gets a result with neither an application nor an error,
    // which equals a default OpenResult.
    EXPECT_EQ(openApplication(location()), OpenResult {});
}

TEST_F(SimLaunchServicesTest, ReopeningARunningInstance)
{
    // With its window list cleared, the editor starts windowless, so each window checked later
    // comes from a reopen.
    editor->windows.clear();
    const std::int32_t first = openApplication(location()).application->processIdentifier;

    // A windowless instance shows a new window after the reopen.
    const auto again = openApplication(location());
    // Under the default reopen behaviour the existing process answers, and it opens one "Untitled"
    // window within 300 ms.
    EXPECT_EQ(again.application->processIdentifier, first);
    executor.runFor(300ms);
    EXPECT_EQ(titles(first), std::vector<std::string> { "Untitled" });
    // With a window it shows no other.
    openApplication(location());
    executor.runFor(1s);
    EXPECT_EQ(titles(first).size(), 1u);

    desk.closeWindow(desk.windowsInOrder().front()->number);
    editor->reopen = sim::SimReopen::Nothing;
    openApplication(location());
    executor.runFor(1s);
    EXPECT_TRUE(titles(first).empty());

    // NewInstance makes the same request start a second process instead of reusing the first.
    editor->reopen = sim::SimReopen::NewInstance;
    const std::int32_t second = openApplication(location()).application->processIdentifier;
    EXPECT_NE(second, first);

    editor->reopen = sim::SimReopen::Nothing;
    // createsNewApplicationInstance starts a new process even though reopen is set to Nothing,
    // which brings the total to three.
    const std::int32_t third = openApplication(location(), OpenConfiguration { .createsNewApplicationInstance = true })
                                   .application->processIdentifier;
    EXPECT_NE(third, second);
    EXPECT_EQ(desk.applications().runningApplications("com.example.editor").size(), 3u);
}

TEST_F(SimLaunchServicesTest, DocumentsOpenInWindowsOfTheirOwn)
{
    editor->windows.clear();
    // A path in documentsNeverShown is accepted but never gets a window, so only a.txt is shown
    // below.
    editor->documentsNeverShown.insert("/tmp/never.txt");
    const Url a = *Url::parse("file:///tmp/a.txt");
    const Url b = *Url::parse("file:///tmp/never.txt");

    // The application is launched by the request.
    const auto answer = openURLs({ a, b }, location());
    EXPECT_EQ(elapsed(), 500ms);
    const std::int32_t pid = answer.application->processIdentifier;
    executor.runFor(400ms);
    // 500 ms of launch plus 400 ms is enough for the document window, whose title is the file name
    // and whose document is the URL text.
    EXPECT_EQ(titles(pid), std::vector<std::string> { "a.txt" });
    EXPECT_EQ(desk.windowsInOrder().front()->document, a.text());

    // A document already shown is brought forward, not opened twice.
    openURLs({ a }, location());
    executor.runFor(1s);
    EXPECT_EQ(titles(pid).size(), 1u);

    editor->documentError = PlatformError { "NSCocoaErrorDomain", 256, "The document could not be opened." };
    const auto refused = openURLs({ *Url::parse("file:///tmp/c.txt") }, location());
    ASSERT_TRUE(refused.error);
    executor.runFor(1s);
    // A document error is reported in the answer, and no window is added for c.txt.
    EXPECT_EQ(titles(pid).size(), 1u);
}

TEST_F(SimLaunchServicesTest, HidingAndQuitting)
{
    const std::int32_t quits = desk.addApplication({ .bundleIdentifier = "com.example.editor", .name = "Editor" }).pid;
    const std::int32_t refuses = desk.addApplication({ .bundleIdentifier = "com.example.other" }).pid;
    const std::int32_t stays = desk.addApplication({ .bundleIdentifier = "com.example.third" }).pid;
    // These behaviours are keyed by pid and set on processes added straight to the desktop,
    // without a launch.
    launch().behaviour(refuses) = { .refusesHide = true, .quit = sim::SimQuit::Refuses };
    launch().behaviour(stays).quit = sim::SimQuit::StaysWithUnsavedChanges;

    auto& apps = desk.applications();
    EXPECT_TRUE(apps.hide(quits));
    EXPECT_TRUE(launch().isHidden(quits));
    EXPECT_FALSE(apps.hide(refuses));
    // An unknown pid can be neither hidden nor terminated.
    EXPECT_FALSE(apps.hide(4242));

    // terminate reports whether the request was accepted: the quitting process stays listed until
    // 200 ms pass, and the one with unsaved changes accepts yet keeps running.
    EXPECT_TRUE(apps.terminate(quits));
    EXPECT_FALSE(apps.terminate(refuses));
    EXPECT_TRUE(apps.terminate(stays));
    EXPECT_TRUE(apps.runningApplication(quits));
    clock.advance(200ms);
    EXPECT_FALSE(apps.runningApplication(quits));
    EXPECT_TRUE(apps.runningApplication(refuses));
    EXPECT_TRUE(apps.runningApplication(stays));
    // Every terminate call is recorded in call order, including the refused one.
    EXPECT_EQ(launch().terminateRequests(), (std::vector<std::int32_t> { quits, refuses, stays }));
}

TEST_F(SimLaunchServicesTest, InstalledBundlesExistBesideThisComputersFiles)
{
    auto& files = desk.fileManager();
    EXPECT_TRUE(files.fileExistsAtPath("/Applications/Editor.app"));
    EXPECT_TRUE(files.fileExistsAtPath("/Applications/Editor.app/Contents/MacOS/Editor"));
    EXPECT_FALSE(files.fileExistsAtPath("/Applications/Editor.application"));
    EXPECT_EQ(files.attributesOfItemAtPath("/Applications/Editor.app")->type, FileType::Directory);

    // The pid in the folder name keeps concurrent test processes from sharing one folder, which is
    // removed at the end.
    const auto folder = std::filesystem::temp_directory_path() / ("kavelo-sim-files-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "note.txt") << "x";
    EXPECT_TRUE(files.fileExistsAtPath((folder / "note.txt").string()));
    EXPECT_EQ(files.attributesOfItemAtPath((folder / "note.txt").string())->type, FileType::Regular);
    // The path goes through a component x that was never created, and resolving still yields the
    // plain note.txt path.
    EXPECT_EQ(
        files.resolvingSymlinksInPath((folder / "x" / ".." / "note.txt").string()), (folder / "note.txt").string());
    std::filesystem::remove_all(folder);

    // Uninstalling removes both the bundle's files and its bundle identifier lookup.
    launch().uninstall("com.example.editor");
    EXPECT_FALSE(files.fileExistsAtPath("/Applications/Editor.app"));
    EXPECT_FALSE(desk.launching().urlForApplication("com.example.editor"));
}
