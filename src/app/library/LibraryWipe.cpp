#include "app/library/LibraryWipe.h"

#include "app/library/FailureReason.h"
#include "base/Error.h"
#include "engine/store/FileSystem.h"

#include <exception>
#include <system_error>

namespace kavelo::app {

LibraryWipe::Outcome LibraryWipe::run(
    const WorkspaceStore& store, const std::filesystem::path& dataFolder, const std::vector<Uuid>& ids)
{
    const auto lock = store.lockForWriting();
    Outcome outcome;
    FileSystem& files = store.fileSystem();
    const auto& folder = store.directory();
    // Named as the data folder is given, with or without a separator at its end.
    const bool own = folder == dataFolder / "workspaces";
    const bool isFolder = files.isDirectory(folder);
    if (own && isFolder) {
        // The whole folder goes: its entries read once, not every workspace resolved by itself.
        std::vector<std::string> names;
        try {
            names = files.list(folder);
        } catch (const std::exception& failure) {
            outcome.left.emplace_back(failure.what());
        }
        for (const auto& name : names) {
            try {
                files.removeRecursively(folder / name);
            } catch (const std::exception& failure) {
                outcome.left.emplace_back(failure.what());
            }
        }
    } else {
        // Each workspace through the store (through a link at the folder's place too, into the
        // folder it points to), the folder read once for all of them.
        store.deleteWorkspaces(ids, [&](const Uuid&, const std::exception& failure) {
            if (!isGone(failure))
                outcome.left.emplace_back(failure.what());
        });
    }
    if (!own)
        return outcome;
    if (isFolder) {
        // Only when it is empty now: what is left in it has been said.
        try {
            files.removeDirectory(folder);
        } catch (const Error& failure) {
            if (outcome.left.empty())
                outcome.left.push_back(
                    "Could not remove the workspaces folder: " + std::generic_category().message(failure.code()));
        }
        return outcome;
    }
    // A link at the folder's place is removed itself, once every workspace it led to has gone:
    // what is left stays listed, and another try can reach it.
    if (!outcome.left.empty())
        return outcome;
    try {
        files.removeRecursively(folder);
    } catch (const std::exception& failure) {
        outcome.left.emplace_back(failure.what());
    }
    return outcome;
}

QString LibraryWipe::toast(const Outcome& outcome)
{
    if (outcome.left.empty())
        return QStringLiteral("Deleted all workspace data");
    const std::string& first = outcome.left.front();
    QString text = QStringLiteral("Couldn't delete all workspace data: ")
        + QString::fromUtf8(first.data(), static_cast<qsizetype>(first.size()));
    if (const auto more = outcome.left.size() - 1; more == 1)
        text += QStringLiteral(" (and 1 more item)");
    else if (more > 1)
        text += QStringLiteral(" (and %1 more items)").arg(more);
    return text;
}

} // namespace kavelo::app
