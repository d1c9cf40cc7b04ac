/*
 * Builds the benchmark workspaces out of fixed tables. capturedWorkspace draws its window frames
 * from the caller's mt19937, so the frames depend only on the seed and on how many workspaces were
 * made before. libraryWorkspace takes its names, frames and choice of applications from `number`
 * alone. Both take their identifiers from Uuid::random, so workspace and desktop ids differ
 * between runs. Addresses go through url(), which ends the program on text that does not parse.
 */
#include "support/BenchWorkspaces.h"

#include "base/Uuid.h"

#include <cstdlib>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

namespace kavelo::bench {

Url url(const std::string& text)
{
    auto parsed = Url::parse(text);
    // Every caller passes text built in this file, so a parse failure means a wrong literal;
    // std::abort stops the benchmark at once instead of leaving out an address.
    if (!parsed)
        std::abort();
    return *parsed;
}

Workspace capturedWorkspace(int number, std::mt19937& random)
{
    // Frame origins fall in [0, 1400) and sizes in [300, 1200), so a window can reach past its
    // display's edge (1400 + 1200 > 1728).
    std::uniform_real_distribution<double> coordinate(0, 1400);
    std::uniform_real_distribution<double> extent(300, 1200);
    const std::vector<DisplaySnapshot> displays {
        DisplaySnapshot(
            "8E3C5A71-2D4B-4F90-B6C8-1A7E9D2F4C36", Rect(0, 0, 1728, 1117), Rect(0, 38, 1728, 1079), 2, true),
        DisplaySnapshot("2560x1440@1.0", Rect(1728, -200, 2560, 1440), Rect(1728, -175, 2560, 1415), 1, false),
    };
    std::vector<DesktopSnapshot> desktops;
    // The four desktops alternate between the two displays. Desktops 0 and 2 go to the first
    // display with indices 0 and 1, and desktops 1 and 3 go to the second with indices 0 and 1.
    for (int i = 0; i < 4; ++i)
        desktops.emplace_back(displays[i % 2].id, i / 2, Uuid::random().toString());

    // `index` is the window's position within its application, so windows at the same position in
    // different applications share a display, a desktop and the document rule. Window 3, for
    // example, lands on display 1 and desktop 3, and it gets a document because 3 % 3 == 0. Each
    // call makes four draws from `random`.
    const auto makeWindow = [&](const std::string& title, std::int64_t index) {
        const auto& display = displays[static_cast<std::size_t>(index % 2)];
        const Rect frame(coordinate(random), coordinate(random), extent(random), extent(random));
        // The relative rectangle divides the frame by its display's size: an origin x of 864 on
        // the first display (1728 wide) gives 0.5. `index` stays below 11, so the index % 11 flag
        // is set for window 0 only.
        return WindowSnapshot(title, "AXStandardWindow",
            index % 3 == 0
                ? std::optional<Url>(url("file:///Users/demo/Documents/Report%20" + std::to_string(index) + ".pages"))
                : std::nullopt,
            frame, display.id, desktops[static_cast<std::size_t>(index % 4)],
            Rect(frame.origin.x / display.frame.width(), frame.origin.y / display.frame.height(),
                frame.size.width / display.frame.width(), frame.size.height / display.frame.height()),
            index % 11 == 0, false, true, index);
    };

    struct App {
        const char* bundle;
        const char* name;
        int windows;
    };
    // The window counts add up to 30; only the first two entries get a context below.
    const App apps[] = { { "com.google.Chrome", "Google Chrome", 6 }, { "com.apple.finder", "Finder", 5 },
        { "com.apple.Terminal", "Terminal", 4 }, { "com.microsoft.VSCode", "Code", 4 }, { "com.apple.mail", "Mail", 2 },
        { "com.apple.Notes", "Notes", 3 }, { "com.figma.Desktop", "Figma", 3 }, { "com.apple.Preview", "Preview", 3 } };
    std::vector<ApplicationSnapshot> applications;
    for (const auto& app : apps) {
        std::vector<WindowSnapshot> windows;
        for (int i = 0; i < app.windows; ++i)
            windows.push_back(makeWindow(std::string(app.name) + " \u2014 window " + std::to_string(i), i));
        std::optional<AppContext> context;
        // The first entry gets eight addresses for each of its six windows, 48 in all, each
        // holding `number` so that workspaces differ. Its context windows are numbered from 1000,
        // and the second entry's one-folder windows from 2000.
        if (std::string_view(app.bundle) == "com.google.Chrome") {
            std::vector<ContextWindow> tabs;
            for (int i = 0; i < app.windows; ++i) {
                std::vector<Url> urls;
                for (int t = 0; t < 8; ++t)
                    urls.push_back(url("https://example.com/articles/" + std::to_string(number) + "/"
                        + std::to_string(i) + "/" + std::to_string(t) + "?ref=kavelo&utm_source=bench"));
                tabs.emplace_back(i, static_cast<std::uint32_t>(1000 + i), std::move(urls));
            }
            context = AppContext("chromium", std::move(tabs));
        } else if (std::string_view(app.bundle) == "com.apple.finder") {
            std::vector<ContextWindow> folders;
            for (int i = 0; i < app.windows; ++i)
                folders.emplace_back(i, static_cast<std::uint32_t>(2000 + i),
                    std::vector<Url> { url("file:///Users/demo/Projects/project-" + std::to_string(i) + "/") });
            context = AppContext("finder", std::move(folders));
        }
        applications.emplace_back(app.bundle, app.name,
            Url::fromLocalPath(std::string("/Applications/") + app.name + ".app", true), std::move(windows),
            std::move(context));
    }
    WorkspaceSnapshot snapshot(
        Timestamp::fromUnixSeconds(1'740'000'000 + number), displays, desktops, std::move(applications));
    Workspace workspace(Uuid::random(), "Workspace " + std::to_string(number), "square.stack.3d.up",
        std::string(Workspace::colors[static_cast<std::size_t>(number) % Workspace::colors.size()]),
        std::move(snapshot));
    workspace.updatedAt = Timestamp::fromUnixSeconds(1'740'000'000 + number * 60);
    return workspace;
}

Workspace libraryWorkspace(int number)
{
    struct App {
        const char* bundle;
        const char* name;
        int windows;
    };
    const App apps[] = { { "com.google.Chrome", "Google Chrome", 4 }, { "com.apple.finder", "Finder", 3 },
        { "com.apple.Terminal", "Terminal", 2 }, { "com.microsoft.VSCode", "Code", 3 }, { "com.apple.mail", "Mail", 1 },
        { "com.apple.Notes", "Notes", 1 }, { "com.figma.Desktop", "Figma", 2 }, { "com.apple.Preview", "Preview", 1 } };
    const DisplaySnapshot display("Main", Rect(0, 0, 1728, 1117), Rect(0, 38, 1728, 1079), 2, true);
    // Four to eight of the applications, starting at a different one for each number: workspaces
    // next to each other in a list differ in their icons, rows and pictures, as a person's do.
    const int count = 4 + number % 5;
    std::vector<ApplicationSnapshot> applications;
    for (int k = 0; k < count; ++k) {
        const App& app = apps[static_cast<std::size_t>(number + k) % std::size(apps)];
        std::vector<WindowSnapshot> windows;
        for (int i = 0; i < app.windows; ++i) {
            // Windows step 40 right and 30 down within an application, and the number % 300 shift
            // sets neighbouring workspaces' frames apart.
            const Rect frame(40.0 * i + number % 300, 30.0 * i + 40, 900, 700);
            windows.emplace_back(std::string(app.name) + " window " + std::to_string(i), "AXStandardWindow",
                std::nullopt, frame, display.id, std::nullopt, Rect(0, 0, 0.5, 0.6), false, false, true, i);
        }
        applications.emplace_back(app.bundle, app.name, std::nullopt, std::move(windows), std::nullopt);
    }
    Workspace workspace(Uuid::random(), "Project " + std::to_string(number), "square.stack.3d.up", "teal",
        WorkspaceSnapshot(
            Timestamp::fromUnixSeconds(1'740'000'000 + number), { display }, {}, std::move(applications)));
    workspace.updatedAt = Timestamp::fromUnixSeconds(1'740'000'000 + number * 60);
    if (number % 3 == 0)
        workspace.lastRestoredAt = Timestamp::fromUnixSeconds(1'760'000'000 - number * 17);
    return workspace;
}

} // namespace kavelo::bench
