/*
 * Flattens a snapshot into the tree view's rows: each application header is followed by its window
 * rows and then its context address rows. Labels and details come from Texts. Keys are built from
 * positions, so they are unique and stable for one snapshot but change when items are reordered.
 */
#include "ui/logic/SnapshotTreeRows.h"

#include "engine/model/WorkspaceSnapshot.h"
#include "engine/restore/DesktopReferences.h"
#include "ui/logic/Texts.h"

namespace kavelo::ui {

namespace {

std::string windowSymbol(const WindowSnapshot& window)
{
    // Full screen is checked first, so a window flagged both full screen and minimised gets the
    // full-screen symbol.
    if (window.isFullscreen)
        return "arrow.up.left.and.arrow.down.right.square";
    if (window.isMinimized)
        return "minus.square";
    return "macwindow";
}

} // namespace

std::vector<SnapshotTreeRow> snapshotTreeRows(const WorkspaceSnapshot& snapshot, std::string_view home)
{
    std::vector<SnapshotTreeRow> rows;
    for (std::size_t a = 0; a < snapshot.applications.size(); ++a) {
        const ApplicationSnapshot& application = snapshot.applications[a];
        // The position keeps keys unique when one bundle identifier appears twice.
        const std::string appKey = std::to_string(a) + ":" + application.bundleIdentifier;

        SnapshotTreeRow header;
        header.kind = SnapshotTreeRow::Kind::Application;
        header.key = appKey;
        header.text = application.name;
        header.detail = Texts::applicationDetail(application);
        header.bundleIdentifier = application.bundleIdentifier;
        header.applicationURL = application.applicationURL;
        rows.push_back(std::move(header));

        for (std::size_t w = 0; w < application.windows.size(); ++w) {
            const WindowSnapshot& window = application.windows[w];
            SnapshotTreeRow row;
            row.kind = SnapshotTreeRow::Kind::Window;
            // Window keys extend the application key with the window's position; application 0's
            // third window ends in "/window/2".
            row.key = appKey + "/window/" + std::to_string(w);
            row.text = Texts::windowLabel(window);
            row.symbol = windowSymbol(window);
            // A window on no recorded desktop keeps an empty detail.
            if (window.desktop)
                row.detail = "Desktop " + Restore::desktopNumber(window.desktop->index);
            if (window.documentURL)
                row.document = Texts::lastPathComponent(*window.documentURL);
            rows.push_back(std::move(row));
        }

        // An application without context adds no address rows.
        if (!application.context)
            continue;
        const auto& contextWindows = application.context->windows;
        for (std::size_t c = 0; c < contextWindows.size(); ++c) {
            for (std::size_t u = 0; u < contextWindows[c].urls.size(); ++u) {
                const Url& url = contextWindows[c].urls[u];
                SnapshotTreeRow row;
                row.kind = SnapshotTreeRow::Kind::Address;
                // The key holds both the context window's and the address's position, so the same
                // address appearing twice still gets distinct keys.
                row.key = appKey + "/context/" + std::to_string(c) + "/" + std::to_string(u);
                row.text = Texts::addressText(url, home);
                // File addresses get the folder symbol, and every other address gets the link
                // symbol.
                row.symbol = url.isFileUrl() ? "folder" : "link";
                rows.push_back(std::move(row));
            }
        }
    }
    return rows;
}

} // namespace kavelo::ui
