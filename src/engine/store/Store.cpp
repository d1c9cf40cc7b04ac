/*
 * Keeps one default workspace folder for the whole process behind a mutex, and runs each free
 * function on a new WorkspaceStore built over that folder at the time of the call. directory()
 * works the folder out lazily, and setDirectory replaces it, so a later call to store() or to any
 * operation here uses whichever folder is set at that moment.
 */
#include "engine/store/Store.h"

#include <QDir>
#include <QStandardPaths>

#include <cstdlib>
#include <mutex>

namespace kavelo::Store {

namespace {

std::mutex g_directoryMutex;
// Empty until the first directory() call, and again after setDirectory(nullopt), which makes the
// next call work out the default anew.
std::optional<Path> g_directory;

Path defaultDirectory()
{
    // An empty value counts as unset; for example, KAVELO_DATA_DIR=/tmp/k gives /tmp/k/workspaces.
    if (const char* dataDirectory = std::getenv("KAVELO_DATA_DIR"); dataDirectory && *dataDirectory)
        return Path(dataDirectory) / "workspaces";
    QString location = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (location.isEmpty())
        location = QDir::homePath() + QStringLiteral("/.local/share");
    return Path(location.toStdString()) / "Kavelo" / "workspaces";
}

} // namespace

Path directory()
{
    const std::lock_guard lock(g_directoryMutex);
    if (!g_directory)
        g_directory = defaultDirectory();
    return *g_directory;
}

void setDirectory(std::optional<Path> directory)
{
    const std::lock_guard lock(g_directoryMutex);
    g_directory = std::move(directory);
}

WorkspaceStore store()
{
    return WorkspaceStore(directory());
}

void save(const Workspace& workspace)
{
    store().save(workspace);
}

Workspace load(const Uuid& id)
{
    return store().load(id);
}

Workspace load(std::string_view name)
{
    return store().load(name);
}

WorkspaceScanResult scan()
{
    return store().scan();
}

std::vector<Workspace> list()
{
    return scan().workspaces;
}

void deleteWorkspace(const Uuid& id)
{
    store().deleteWorkspace(id);
}

void deleteWorkspace(std::string_view name)
{
    // One store serves both the lookup and the delete, so both use the same folder even if
    // setDirectory runs in between.
    const WorkspaceStore workspaces = store();
    workspaces.deleteWorkspace(workspaces.load(name).id());
}

bool updateLastRestored(const Uuid& id, Timestamp time)
{
    return store().updateLastRestored(id, time).has_value();
}

Path url(const Uuid& id)
{
    return store().url(id);
}

} // namespace kavelo::Store
