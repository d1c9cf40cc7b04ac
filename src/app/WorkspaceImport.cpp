/*
 * Turns a workspace file from elsewhere into a record for this computer. read checks the path and
 * size, reads at most the limit plus one byte, and hands the bytes to the store's decoder; every
 * failure is thrown as an Error for the person. importedCopy gives the decoded workspace a new
 * identity and then passes it through sanitize, which rewrites it in place.
 */
#include "app/WorkspaceImport.h"

#include "base/Error.h"
#include "engine/store/Store.h"

#include <fstream>

namespace kavelo::app::WorkspaceImport {

namespace {

// Clears an address that is not a file address; an absent address stays absent.
void keepFileAddress(std::optional<Url>& address)
{
    if (address && !address->isFileUrl())
        address.reset();
}

bool isWebAddress(const Url& url)
{
    const auto scheme = url.scheme();
    return scheme == "http" || scheme == "https";
}

} // namespace

Workspace read(const std::filesystem::path& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const auto status = fs::status(path, error);
    if (error || !fs::exists(status))
        throw Error::fileNoSuchFile();
    if (!fs::is_regular_file(status))
        throw Error(Error::Domain::File, Error::fileReadCorruptFileCode, "The chosen item is not a file.");
    const auto size = fs::file_size(path, error);
    if (error)
        throw Error::fileSystem(error.value(), "Could not read the file");
    if (size > maximumFileSize)
        throw Error(Error::Domain::File, Error::fileReadCorruptFileCode, "The file is larger than 20 MB.");

    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Error::fileSystem(errno, "Could not read the file");
    // Read no more than the limit and one byte, whatever the file grew to since.
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(maximumFileSize) + 1);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad())
        throw Error::fileSystem(errno, "Could not read the file");
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > maximumFileSize)
        throw Error(Error::Domain::File, Error::fileReadCorruptFileCode, "The file is larger than 20 MB.");
    return Store::decode(bytes);
}

Workspace importedCopy(const Workspace& workspace, std::string name, const ApplicationLookup& lookup)
{
    Workspace copy = workspace.importedCopy(std::move(name));
    sanitize(copy, lookup);
    return copy;
}

void sanitize(Workspace& workspace, const ApplicationLookup& lookup)
{
    for (auto& application : workspace.snapshot.applications) {
        // An empty lookup leaves every application without a location, as does a lookup that finds
        // none.
        application.applicationURL = lookup ? lookup(application.bundleIdentifier) : std::nullopt;
        for (auto& window : application.windows) {
            if (window.tabs) {
                for (auto& tab : *window.tabs)
                    keepFileAddress(tab.documentURL);
            }
            keepFileAddress(window.documentURL);
        }
        if (!application.context)
            continue;
        auto& context = *application.context;
        // For any adapter other than these three, both flags are false, so every address is
        // dropped and the context below is reset.
        const bool files = context.adapter == "finder";
        const bool web = context.adapter == "chromium" || context.adapter == "safari";
        std::vector<ContextWindow> kept;
        for (auto& contextWindow : context.windows) {
            std::vector<Url> urls;
            for (auto& url : contextWindow.urls) {
                // Kept addresses are moved out of the window, and a window is kept only with the
                // new list, so its moved-from entries are never read.
                if ((files && url.isFileUrl()) || (web && isWebAddress(url)))
                    urls.push_back(std::move(url));
            }
            if (!urls.empty()) {
                contextWindow.urls = std::move(urls);
                kept.push_back(std::move(contextWindow));
            }
        }
        // Example: a safari context with one window holding only file addresses keeps no window,
        // so the whole context becomes none.
        if (kept.empty())
            application.context.reset();
        else
            context.windows = std::move(kept);
    }
}

} // namespace kavelo::app::WorkspaceImport
