#include "engine/adapters/FinderAdapter.h"

#include "support/ScriptHostFixture.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace kavelo;
using namespace kavelo::testing;
using namespace std::chrono_literals;

namespace {

class FinderAdapterTest : public ScriptHostTest {
protected:
    FinderAdapterTest()
    {
        finder = desk.addApplication({ .bundleIdentifier = "com.apple.finder", .name = "Finder" }).pid;
    }

    sim::SimWindow& window(const Rect& frame, std::optional<std::string> folder)
    {
        return host.addFinderWindow({ .pid = finder, .frame = frame }, { std::move(folder) });
    }

    // A real folder under the test's directory, and its address.
    Url folder(const std::string& name)
    {
        const auto path = root / name;
        std::filesystem::create_directories(path);
        return *Url::fromLocalPath(path.string(), true);
    }

    std::vector<std::string> openFolders()
    {
        std::vector<std::string> folders;
        for (const auto number : host.scriptingWindows("com.apple.finder")) {
            if (const auto* state = host.finderWindow(number); state && state->folder)
                folders.push_back(*state->folder);
        }
        return folders;
    }

    const FinderAdapter adapter;
    std::int32_t finder = 0;
    TemporaryFolder temporary;
    std::filesystem::path root = temporary.path();
};

} // namespace

TEST_F(FinderAdapterTest, CaptureListsEveryWindowInScriptingOrderWithItsBounds)
{
    const auto& front = window(Rect(10, 40, 800, 500), "/Users/me/Projects");
    window(Rect(30, 60, 800, 500), std::nullopt); // Recents: no folder
    const auto& back = window(Rect(50, 80, 700, 400), "/");
    host.setScriptingOrder("com.apple.finder", { back.number, front.number });

    const AdapterCaptureResult result = run(adapter.capture("com.apple.finder"));
    ASSERT_TRUE(result.context);
    EXPECT_EQ(result.context->adapter, "finder");
    ASSERT_EQ(result.context->windows.size(), 3u);
    EXPECT_EQ(result.context->windows[0], ContextWindow(0, std::nullopt, urls({ "file:///" })));
    EXPECT_EQ(result.context->windows[1], ContextWindow(1, std::nullopt, urls({ "file:///Users/me/Projects/" })));
    EXPECT_EQ(result.context->windows[2], ContextWindow(2, std::nullopt, {}));
    const std::vector<ScriptWindow> expected {
        { 0, Rect(50, 80, 700, 400), false },
        { 1, Rect(10, 40, 800, 500), false },
        { 2, Rect(30, 60, 800, 500), false },
    };
    EXPECT_EQ(result.scriptWindows, expected);
    EXPECT_FALSE(result.failure);
    EXPECT_TRUE(result.excludedWindowIndices.empty());
    EXPECT_FALSE(result.includedWindowIDs);
    EXPECT_EQ(host.callCount(), 1u);
}

TEST_F(FinderAdapterTest, CaptureWithoutWindowsHasNoContextWindow)
{
    const AdapterCaptureResult result = run(adapter.capture("com.apple.finder"));
    ASSERT_TRUE(result.context);
    EXPECT_TRUE(result.context->windows.empty());
    EXPECT_EQ(result.scriptWindows, std::vector<ScriptWindow> {});
}

// A folder name with a tab or a line break travels percent-encoded: it comes back like any other,
// and the windows after it keep their places.
TEST_F(FinderAdapterTest, FolderNamesWithTabsOrLineBreaksComeBackWhole)
{
    window(Rect(0, 30, 600, 400), "/Users/me/two\nlines");
    window(Rect(20, 50, 600, 400), "/Users/me/a\ttab");
    window(Rect(40, 70, 600, 400), "/Users/me/@1,2,3,4");
    window(Rect(60, 90, 600, 400), "/Users/me/plain and 100%");
    window(Rect(80, 110, 600, 400), "/Users/me/cr\rhere");

    const AdapterCaptureResult result = run(adapter.capture("com.apple.finder"));
    ASSERT_FALSE(result.failure);
    ASSERT_TRUE(result.context);
    ASSERT_EQ(result.context->windows.size(), 5u);
    // Front to back: the last added is window 0.
    std::vector<std::string> paths;
    for (const auto& window : result.context->windows) {
        ASSERT_EQ(window.urls.size(), 1u);
        paths.push_back(window.urls[0].path());
    }
    EXPECT_EQ(paths,
        (std::vector<std::string> { "/Users/me/cr\rhere/", "/Users/me/plain and 100%/", "/Users/me/@1,2,3,4/",
            "/Users/me/a\ttab/", "/Users/me/two\nlines/" }));
    EXPECT_EQ(texts(result.context->windows[3].urls), std::vector<std::string> { "file:///Users/me/a%09tab/" });
    EXPECT_EQ(result.scriptWindows->at(4).frame, Rect(0, 30, 600, 400));
}

// Restoring what was captured reopens the folder with the awkward name.
TEST_F(FinderAdapterTest, AFolderWithALineBreakInItsNameRoundTrips)
{
    const Url saved = folder("two\nlines");
    window(Rect(0, 30, 600, 400), saved.path());
    const AdapterCaptureResult captured = run(adapter.capture("com.apple.finder"));
    ASSERT_TRUE(captured.context);
    host.desktop().closeWindow(host.scriptingWindows("com.apple.finder").front());
    const AdapterRestoreResult restored = run(adapter.restore(*captured.context, std::nullopt, "com.apple.finder"));
    EXPECT_EQ(restored, AdapterRestoreResult(1, 1, {}));
    EXPECT_EQ(openFolders(), (std::vector<std::string> { (root / "two\nlines").string() }));
}

TEST_F(FinderAdapterTest, CaptureFailures)
{
    window(Rect(0, 30, 600, 400), "/Users/me");

    host.setAutomationAllowed("com.apple.finder", false);
    auto result = run(adapter.capture("com.apple.finder"));
    EXPECT_EQ(result.failure, "Finder automation was unavailable.");
    EXPECT_FALSE(result.context);
    EXPECT_FALSE(result.includedWindowIDs);

    host.setAutomationAllowed("com.apple.finder", true);
    host.setHung("com.apple.finder", true);
    result = run(adapter.capture("com.apple.finder"));
    EXPECT_EQ(result.failure, "Finder automation was unavailable.");
    EXPECT_GE(elapsed(), 20s);

    result = cancelAfter(adapter.capture("com.apple.finder"), 1s);
    EXPECT_EQ(result.failure, "Finder capture was cancelled.");
    EXPECT_FALSE(result.context);
}

TEST_F(FinderAdapterTest, RestoreOpensExistingFoldersThatAreNotOpen)
{
    const Url open = folder("open");
    const Url twice = folder("twice");
    const Url missing = *Url::fromLocalPath((root / "gone").string(), true);
    // The open folder is named another way: with "." and ".." and without a trailing slash.
    const Url openOtherwise = *Url::fromLocalPath((root / "open" / "." / ".." / "open").string(), false);

    const AppContext saved("finder",
        { ContextWindow(0, std::nullopt, { openOtherwise, twice, missing }), ContextWindow(1, std::nullopt, { twice }),
            ContextWindow(2, std::nullopt, urls({ "https://example.com/", "file:///bad%00name/" })) });
    const AppContext current("finder", { ContextWindow(0, std::nullopt, { open }) });

    const AdapterRestoreResult result = run(adapter.restore(saved, current, "com.apple.finder"));
    EXPECT_EQ(result, AdapterRestoreResult(2, 2, {}));
    const std::string twicePath = (root / "twice").string();
    EXPECT_EQ(openFolders(), (std::vector<std::string> { twicePath, twicePath }));
    EXPECT_EQ(host.callCount(), 2u); // the open, missing and unusable folders cost no script

    // Without a current context every existing folder opens.
    const AdapterRestoreResult all = run(adapter.restore(saved, std::nullopt, "com.apple.finder"));
    EXPECT_EQ(all, AdapterRestoreResult(3, 3, {}));
}

TEST_F(FinderAdapterTest, FolderPathsReachFinderAsData)
{
    const std::vector<std::string> names { "say \"hi\"", "back\\slash\\\"", "line\nfeed", "tab\there",
        "a\" as alias)\nend tell\ndo shell script \"x" };
    AppContext saved("finder", {});
    for (const auto& name : names)
        saved.windows.emplace_back(std::nullopt, std::nullopt, std::vector<Url> { folder(name) });

    const AdapterRestoreResult result = run(adapter.restore(saved, std::nullopt, "com.apple.finder"));
    EXPECT_EQ(result, AdapterRestoreResult(int(names.size()), int(names.size()), {}));
    std::vector<std::string> expected;
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        expected.push_back((root / *it).string());
    EXPECT_EQ(openFolders(), expected); // newest window in front
}

TEST_F(FinderAdapterTest, RestoreFailuresAndCancellation)
{
    const AppContext saved("finder", { ContextWindow(0, std::nullopt, { folder("a"), folder("b"), folder("c") }) });

    host.hangCall(1); // the second folder's script times out
    const AdapterRestoreResult result = run(adapter.restore(saved, std::nullopt, "com.apple.finder"));
    EXPECT_EQ(result, AdapterRestoreResult(2, 2, { "Finder could not reopen a saved folder." }));

    const std::size_t before = host.callCount();
    const AdapterRestoreResult cancelled = cancelAfter(adapter.restore(saved, std::nullopt, "com.apple.finder"), 5ms);
    EXPECT_EQ(cancelled, AdapterRestoreResult(0, 0, { "Finder restore was cancelled." }));
    EXPECT_EQ(host.callCount(), before + 1); // no further script ran
    EXPECT_EQ(openFolders().size(), 2u); // the cancelled script had no effect
}
