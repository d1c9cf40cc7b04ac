#include "app/library/LibraryWatch.h"

#include "async/Async.h"
#include "platform/system/FolderWatcher.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <list>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace kavelo::app {

using namespace std::chrono_literals;

namespace {

// A change to the workspaces folder is read once no other has come for this long (a sync tool
// writing many files in a row causes one read), but never later than `longestSettling` after the
// first one.
constexpr auto quietAfterChange = 300ms;
constexpr auto longestSettling = 2s;
// How often the folder is read when it cannot be watched.
constexpr auto unwatchedRescanInterval = 10s;
// The links followed from a workspace file to the file it stands for, as the system follows them
// (its own limit, past which the file is a link loop).
constexpr int maximumLinksFollowed = 40;

std::optional<std::pair<std::uint64_t, std::uint64_t>> folderIdentity(const WorkspaceStore& store)
{
    const auto identity = store.fileSystem().identify(store.directory());
    if (!identity)
        return std::nullopt;
    return std::pair { identity->device, identity->inode };
}

// The nearest folder above `folder` that exists (none when not even the root does).
std::filesystem::path existingFolderAbove(const std::filesystem::path& folder)
{
    std::error_code error;
    for (auto above = folder.parent_path(); !above.empty(); above = above.parent_path()) {
        if (std::filesystem::is_directory(above, error))
            return above;
        if (above == above.parent_path())
            break;
    }
    return {};
}

} // namespace

struct LibraryWatch::State : std::enable_shared_from_this<State> {
    State(async::Executor& executor, platform::FolderWatcher& folders, std::filesystem::path dataFolder,
        WorkspaceStore store, Hooks hooks)
        : executor(executor)
        , folders(folders)
        , dataFolder(std::move(dataFolder))
        , store(std::move(store))
        , hooks(std::move(hooks))
    {
    }

    async::Executor& executor;
    platform::FolderWatcher& folders;
    std::filesystem::path dataFolder;
    WorkspaceStore store;
    Hooks hooks;

    // The workspaces folder when it exists, and the data folder always; while the data folder is
    // missing, the nearest folder above it that exists, to learn when it comes back.
    bool watchingLibraryFolder = false;
    std::filesystem::path watchedAbove;
    // While the workspaces folder is a link to a folder that is gone, the nearest folder above
    // where it points that exists, to learn when that folder comes back (the link stays as it is,
    // so nothing in the data folder tells of it).
    std::filesystem::path linkedAbove;
    // The folders the workspace files that are links point into (followLinksInto).
    std::vector<std::filesystem::path> linked;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> watchedLibraryFolder;
    // The workspaces folder is a link: nothing in the data folder tells when the folder it points
    // to is moved away and back, or removed and made again at once under the same inode.
    bool libraryFolderLinked = false;
    bool following = true; // false: the watcher refused, the folder is read every 10 s
    bool polling = false;
    // A workspace file has a second name: the folder is read every 10 s meanwhile.
    bool secondNames = false;
    bool readingFromTimeToTime = false;
    // A burst of changes being waited out: the workspaces folder's, the session history's.
    struct Burst {
        bool settling = false;
        MonotonicTime firstChangeAt;
        MonotonicTime lastChangeAt;
    };
    Burst library;
    Burst sessions;

    std::list<async::JoinHandle<void>> tasks;

    void start(async::Task<void> task)
    {
        tasks.remove_if([](const async::JoinHandle<void>& handle) { return handle.isDone(); });
        tasks.push_back(async::spawn(executor, std::move(task)));
    }

    void read() const
    {
        if (hooks.read)
            hooks.read();
    }

    void readSessions() const
    {
        if (hooks.sessionsChanged)
            hooks.sessionsChanged();
    }

    bool followsSessions() const { return !hooks.sessions.empty() && hooks.sessionsChanged; }

    void watchFolders()
    {
        watchedLibraryFolder = folderIdentity(store);
        watchingLibraryFolder = watchedLibraryFolder.has_value();
        std::vector<std::filesystem::path> watching { dataFolder, store.directory() };
        if (followsSessions())
            watching.push_back(hooks.sessions);
        for (const auto& folder : linked) {
            if (std::find(watching.begin(), watching.end(), folder) == watching.end())
                watching.push_back(folder);
        }
        std::error_code error;
        watchedAbove.clear();
        if (!std::filesystem::is_directory(dataFolder, error)) {
            watchedAbove = existingFolderAbove(dataFolder);
            if (!watchedAbove.empty())
                watching.push_back(watchedAbove);
        }
        linkedAbove.clear();
        libraryFolderLinked = std::filesystem::is_symlink(store.directory(), error);
        if (!watchingLibraryFolder && libraryFolderLinked) {
            const std::filesystem::path target = std::filesystem::read_symlink(store.directory(), error);
            if (!error) {
                linkedAbove = existingFolderAbove((store.directory().parent_path() / target).lexically_normal());
                if (!linkedAbove.empty())
                    watching.push_back(linkedAbove);
            }
        }
        const bool watched = folders.watch(std::move(watching));
        if (watched == following)
            return;
        following = watched;
        if (hooks.followingChanged)
            hooks.followingChanged();
        if (!following && !polling) {
            polling = true;
            start(poll(weak_from_this()));
        }
    }

    void folderChanged(const std::filesystem::path& folder)
    {
        // Watched again when the workspaces folder may have been made again (the watcher looks
        // the paths up anew): at a change in the data folder (where the workspaces folder comes
        // and goes, even when made again at once under the same inode), and when the workspaces
        // folder is another than the one watched. A change inside the folder watched leaves its
        // watch as it is, but for a folder a link points to: the system ends a folder's watch when
        // it is moved away or removed, which it tells as a change in it, and such a folder moved
        // back or made again at once has the identity it had, with nothing in the data folder to
        // tell of it. In the data folder, only the workspaces folder coming, going or made
        // again counts; a folder removed and made again at once under the same inode tells of its
        // removal itself. So it is above a missing data folder, which another program may make
        // again with the workspaces folder in it.
        //
        // The session history's folder is read again at a change in it, and at a change in the
        // data folder or above it (where it comes, goes and is made again).
        if (followsSessions() && folder == hooks.sessions) {
            settleSoon(&State::sessions);
            if (!following)
                watchFolders();
            return;
        }
        const bool outside = folder == dataFolder || (!watchedAbove.empty() && folder == watchedAbove)
            || (!linkedAbove.empty() && folder == linkedAbove);
        // A folder that a workspace file's link points into: looked up anew (it may have been made
        // again), and the workspaces read. (It may be the data folder itself.)
        const bool linkedInto = std::find(linked.begin(), linked.end(), folder) != linked.end();
        if (!outside && folder != store.directory() && linkedInto) {
            watchFolders();
            readSoon();
            return;
        }
        if (followsSessions() && outside)
            settleSoon(&State::sessions);
        const bool sameFolder = folderIdentity(store) == watchedLibraryFolder;
        if (outside || !sameFolder || !following || (folder == store.directory() && libraryFolderLinked))
            watchFolders();
        if (outside && sameFolder && !linkedInto)
            return;
        readSoon();
    }

    // Asks for a reading once the folder's changes have settled.
    void readSoon() { settleSoon(&State::library); }

    // Waits for `burst`'s changes to settle (from now on, when it is not waiting already).
    void settleSoon(Burst State::*burst)
    {
        Burst& changes = this->*burst;
        changes.lastChangeAt = executor.now();
        if (changes.settling)
            return;
        changes.settling = true;
        changes.firstChangeAt = changes.lastChangeAt;
        start(settleChanges(weak_from_this(), burst));
    }

    // Waits until the burst's changes have settled, then asks for a reading: of the workspaces
    // folder, or of the session history.
    static async::Task<void> settleChanges(std::weak_ptr<State> weak, Burst State::*burst)
    {
        while (true) {
            MonotonicTime due;
            if (auto self = weak.lock()) {
                const Burst& changes = (*self).*burst;
                due = std::min(changes.lastChangeAt + quietAfterChange, changes.firstChangeAt + longestSettling);
            } else {
                co_return;
            }
            try {
                co_await async::sleepUntil(due);
            } catch (const async::CancelledError&) {
                co_return;
            }
            auto self = weak.lock();
            if (!self)
                co_return;
            Burst& changes = (*self).*burst;
            // Another change came meanwhile: wait for the quiet after it.
            if (self->executor.now()
                < std::min(changes.lastChangeAt + quietAfterChange, changes.firstChangeAt + longestSettling))
                continue;
            changes.settling = false;
            if (burst == &State::sessions)
                self->readSessions();
            else
                self->read();
            co_return;
        }
    }

    // Every 10 s, `step` with the state while the state lives and `step` returns true.
    template <typename Step> static async::Task<void> every10s(std::weak_ptr<State> weak, Step step)
    {
        while (true) {
            try {
                co_await async::sleep(unwatchedRescanInterval);
            } catch (const async::CancelledError&) {
                co_return;
            }
            auto self = weak.lock();
            if (!self || !step(*self))
                co_return;
        }
    }

    // While the folder cannot be watched: every 10 s, try to watch it again, and read it.
    static async::Task<void> poll(std::weak_ptr<State> weak)
    {
        return every10s(std::move(weak), [](State& self) {
            self.watchFolders();
            self.read();
            self.readSessions();
            if (!self.following)
                return true;
            self.polling = false;
            return false;
        });
    }

    // Reads the folder every 10 s while a workspace file has a second name.
    static async::Task<void> readWhileSecondNames(std::weak_ptr<State> weak)
    {
        return every10s(std::move(weak), [](State& self) {
            if (!self.secondNames) {
                self.readingFromTimeToTime = false;
                return false;
            }
            self.read();
            return true;
        });
    }
};

LibraryWatch::LibraryWatch(async::Executor& executor, platform::FolderWatcher& folders,
    std::filesystem::path dataFolder, WorkspaceStore store, Hooks hooks)
    : m_state(std::make_shared<State>(executor, folders, std::move(dataFolder), std::move(store), std::move(hooks)))
{
}

LibraryWatch::~LibraryWatch()
{
    m_state->folders.setHandler({});
    m_state->folders.watch({});
    for (auto& task : m_state->tasks)
        task.cancel();
}

void LibraryWatch::start()
{
    m_state->folders.setHandler([weak = std::weak_ptr<State>(m_state)](const std::filesystem::path& folder) {
        if (auto self = weak.lock())
            self->folderChanged(folder);
    });
    m_state->watchFolders();
}

void LibraryWatch::folderMayHaveCome()
{
    if (m_state->watchingLibraryFolder)
        return;
    m_state->watchFolders();
    // The folder came with this program's write: the data folder's word of it, when it comes after
    // this, finds the folder watched already and asks for nothing, and no reading would know the
    // files in it (a later change to one of them would find no version read before).
    if (m_state->watchingLibraryFolder)
        m_state->readSoon();
}

bool LibraryWatch::following() const
{
    return m_state->following;
}

void LibraryWatch::followLinksInto(std::vector<std::filesystem::path> folders)
{
    if (folders == m_state->linked)
        return;
    m_state->linked = std::move(folders);
    m_state->watchFolders();
}

void LibraryWatch::readFromTimeToTime(bool due)
{
    m_state->secondNames = due;
    if (!due || m_state->readingFromTimeToTime)
        return;
    m_state->readingFromTimeToTime = true;
    m_state->start(State::readWhileSecondNames(m_state->weak_from_this()));
}

std::vector<std::filesystem::path> linkedFolders(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> folders;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return folders;
    const std::filesystem::path here = std::filesystem::weakly_canonical(folder, error);
    for (auto entry = entries; entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        if (error)
            break;
        // The kind as listed: no look at any file but the links.
        if (entry->path().extension() != ".json" || !entry->is_symlink(error))
            continue;
        // Each link along the way to the file lies in a folder of its own, where it may be pointed
        // elsewhere: those folders are watched too.
        std::filesystem::path link = entry->path();
        for (int step = 0; step < maximumLinksFollowed; ++step) {
            std::error_code stepping;
            const std::filesystem::path pointed = std::filesystem::read_symlink(link, stepping);
            if (stepping)
                break;
            const std::filesystem::path from = std::filesystem::weakly_canonical(link.parent_path(), stepping);
            if (stepping)
                break;
            link = (pointed.is_absolute() ? pointed : from / pointed).lexically_normal();
            if (!std::filesystem::is_symlink(std::filesystem::symlink_status(link, stepping)) || stepping)
                break;
            std::filesystem::path along = std::filesystem::weakly_canonical(link.parent_path(), stepping);
            if (!stepping && along != here && std::find(folders.begin(), folders.end(), along) == folders.end())
                folders.push_back(std::move(along));
        }
        std::error_code resolving;
        const std::filesystem::path target = std::filesystem::canonical(entry->path(), resolving);
        std::filesystem::path into = target.parent_path();
        if (resolving) {
            // Pointing to nothing now: the nearest folder above where it points that exists, to
            // learn when its file comes back.
            const std::filesystem::path pointed = std::filesystem::read_symlink(entry->path(), resolving);
            if (resolving)
                continue;
            into = existingFolderAbove((folder / pointed).lexically_normal());
            if (into.empty())
                continue;
            into = std::filesystem::weakly_canonical(into, resolving);
            if (resolving)
                continue;
        }
        if (into != here && std::find(folders.begin(), folders.end(), into) == folders.end())
            folders.push_back(std::move(into));
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

} // namespace kavelo::app
