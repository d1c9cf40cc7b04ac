// Fills a data folder for the start-up benchmark (scripts/bench-startup): a library of N
// workspaces on the demo desktop's two displays, each with a few applications and windows as a
// person's would have (browsers with tabs, file-manager folders, documents), and settings that
// say the onboarding is done, so that kavelo opens on its library.
//   kavelo_bench_library DATA_FOLDER SETTINGS_FILE COUNT
#include "base/Url.h"
#include "base/Uuid.h"
#include "engine/model/Workspace.h"
#include "engine/store/WorkspaceStore.h"
#include "support/BenchWorkspaces.h"

#include <QByteArray>
#include <QSettings>
#include <QString>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <vector>

using namespace kavelo;

namespace {

using bench::url;

// One application a workspace can hold: its bundle identifier, display name and location on disk,
// and the adapter whose context its windows get.
struct App {
    const char* bundle;
    const char* name;
    const char* location;
    const char* adapter; // "" when none
};

// The three applications with an adapter get per-window context in makeWorkspace; the other five
// get none, and half their windows are given a document instead.
constexpr std::array<App, 8> apps { {
    { "com.apple.finder", "Finder", "/System/Library/CoreServices/Finder.app", "finder" },
    { "com.google.Chrome", "Google Chrome", "/Applications/Google Chrome.app", "chromium" },
    { "com.apple.Safari", "Safari", "/Applications/Safari.app", "safari" },
    { "com.apple.TextEdit", "TextEdit", "/Applications/TextEdit.app", "" },
    { "com.apple.Terminal", "Terminal", "/System/Applications/Utilities/Terminal.app", "" },
    { "com.apple.Notes", "Notes", "/System/Applications/Notes.app", "" },
    { "com.apple.mail", "Mail", "/System/Applications/Mail.app", "" },
    { "com.apple.Preview", "Preview", "/System/Applications/Preview.app", "" },
} };

// Workspace names cycle through these by number, so workspace 10 is named "Review 10".
constexpr std::array<const char*, 8> names { "Morning", "Writing", "Review", "Research", "Deep work", "Inbox zero",
    "Design", "Evening" };

// Three to six applications with one to four windows each, spread over the two displays and
// their desktops.
Workspace makeWorkspace(int number, std::mt19937& random)
{
    // Two displays side by side: the second begins at x 1512, where the first one's 1512-wide
    // frame ends.
    const std::vector<DisplaySnapshot> displays {
        DisplaySnapshot("5E1D0C2B-7A44-4C1F-9B0E-2D3C4B5A6978", Rect(0, 0, 1512, 982), Rect(0, 33, 1512, 949), 2, true),
        DisplaySnapshot(
            "9A8B7C6D-5E4F-4321-8765-0FEDCBA98765", Rect(1512, 0, 1920, 1080), Rect(1512, 25, 1920, 1055), 1, false),
    };
    std::vector<DesktopSnapshot> desktops;
    for (int i = 0; i < 3; ++i)
        desktops.emplace_back(displays[0].id, i, Uuid::random().toString());
    for (int i = 0; i < 2; ++i)
        desktops.emplace_back(displays[1].id, i, Uuid::random().toString());

    // Shuffling the indices and taking the first appCount gives distinct applications, so no
    // application appears twice in one workspace.
    std::vector<std::size_t> order(apps.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    // At most 6 of the 8 applications, so order[a] is always in range.
    const int appCount = std::uniform_int_distribution<int>(3, 6)(random);
    std::uniform_int_distribution<int> windowCount(1, 4);
    // Origins take up to half the display and sizes 30 to 50 percent, so a window never runs past
    // its display's far edge (0.5 + 0.5 = 1).
    std::uniform_real_distribution<double> fraction(0, 0.5);
    std::uniform_real_distribution<double> extent(0.3, 0.5);

    std::vector<ApplicationSnapshot> applications;
    for (int a = 0; a < appCount; ++a) {
        const App& app = apps[order[static_cast<std::size_t>(a)]];
        const std::string adapter = app.adapter;
        std::vector<WindowSnapshot> windows;
        std::vector<ContextWindow> context;
        const int count = windowCount(random);
        for (int i = 0; i < count; ++i) {
            // Any of the five desktops, across both displays.
            const std::size_t d = static_cast<std::size_t>(std::uniform_int_distribution<int>(0, 4)(random));
            const DesktopSnapshot& desktop = desktops[d];
            const DisplaySnapshot& display = d < 3 ? displays[0] : displays[1];
            const Rect normalized(fraction(random), fraction(random), extent(random), extent(random));
            // Scales the normalized rectangle onto the display: on the first display, an origin
            // fraction of 0.25 gives x 378, and an extent of 0.4 gives width 604.8.
            const Rect frame(display.frame.origin.x + normalized.origin.x * display.frame.width(),
                display.frame.origin.y + normalized.origin.y * display.frame.height(),
                normalized.size.width * display.frame.width(), normalized.size.height * display.frame.height());
            std::optional<Url> document;
            std::string title = std::string(app.name) + " " + std::to_string(i + 1);
            // Only applications without an adapter, on windows 0 and 2, get a document; workspace
            // 7's window 2 becomes "Notes 7-2.md".
            if (adapter.empty() && i % 2 == 0) {
                title = "Notes " + std::to_string(number) + "-" + std::to_string(i) + ".md";
                document = Url::fromLocalPath("/Users/demo/Documents/" + title, false);
            }
            // The eighth argument is true only for the fourth window, which only a four-window
            // application has; the last argument is the window's index.
            windows.emplace_back(
                title, "AXStandardWindow", document, frame, display.id, desktop, normalized, i == 3, false, true, i);
            if (adapter == "finder") {
                context.emplace_back(i, std::nullopt,
                    std::vector<Url> { *Url::fromLocalPath("/Users/demo/Projects/" + std::to_string(i), true) });
            } else if (!adapter.empty()) {
                std::vector<Url> tabs;
                // Between one and six tabs: for workspace 7's window 1, (7 + 1) % 6 gives 2, so 3
                // tabs.
                for (int t = 0; t < 1 + (number + i) % 6; ++t)
                    tabs.push_back(url("https://example.com/read/" + std::to_string(number) + "/" + std::to_string(t)));
                context.emplace_back(i, static_cast<std::uint32_t>(100 + i), std::move(tabs));
            }
        }
        // An application without an adapter adds no context, so it gets no AppContext.
        applications.emplace_back(app.bundle, app.name, Url::fromLocalPath(app.location, true), std::move(windows),
            context.empty() ? std::nullopt : std::optional(AppContext(adapter, std::move(context))));
    }
    // The color cycles by number through Workspace::colors, as the name does through names.
    Workspace workspace(Uuid::random(),
        std::string(names[static_cast<std::size_t>(number) % names.size()]) + " " + std::to_string(number),
        "square.stack.3d.up",
        std::string(Workspace::colors[static_cast<std::size_t>(number) % Workspace::colors.size()]),
        WorkspaceSnapshot(
            Timestamp::fromUnixSeconds(1'780'000'000 + number * 600), displays, desktops, std::move(applications)));
    // Set to the snapshot's time, which is spaced 600 seconds apart per workspace.
    workspace.updatedAt = Timestamp::fromUnixSeconds(1'780'000'000 + number * 600);
    return workspace;
}

} // namespace

int main(int argc, char** argv)
{
    // Exactly three arguments are required; otherwise the usage is printed and the exit status is
    // 2.
    if (argc != 4) {
        std::cerr << "usage: kavelo_bench_library DATA_FOLDER SETTINGS_FILE COUNT\n";
        return 2;
    }
    const std::filesystem::path data = argv[1];
    // atoi yields 0 for text that is not a number, and then no workspace is saved.
    const int count = std::atoi(argv[3]);
    // The fixed seed repeats the same application choices and window counts on every run; the
    // identifiers come from Uuid::random, which does not take this generator.
    std::mt19937 random(20261214);
    const WorkspaceStore store(data / "workspaces");
    for (int i = 0; i < count; ++i)
        store.save(makeWorkspace(i, random));
    // The settings as the program keeps them: its JSON record under "settings"; the members left
    // out take their defaults.
    QSettings settings(QString::fromLocal8Bit(argv[2]), QSettings::NativeFormat);
    settings.setValue(QStringLiteral("settings"), QByteArray(R"({"onboarded": true})"));
    // Writes to the file before the status is checked, so a failed write shows in the exit status
    // of 1.
    settings.sync();
    return settings.status() == QSettings::NoError ? 0 : 1;
}
