#pragma once

#include "app/WorkspaceListModel.h"
#include "app/records/WorkspaceRef.h"
#include "base/Uuid.h"
#include "engine/store/WorkspaceStore.h"

#include <QStringList>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace kavelo::async {
class Executor;
}
namespace kavelo::platform {
class FolderWatcher;
}

namespace kavelo::app {

// Keeps the list in step with the workspaces folder: the scans, the comparison of their rows with
// the rows listed, the folder watcher and the index. Main thread only; the reading runs on its own
// threads.
//
// The rule it keeps: a listed row is the list form of the bytes whose identity it records. A scan
// lists a file's row as the list form made of the bytes it read under the file's identity; a row
// read again under another identity is a changed row, even when the list form of the new bytes
// equals it in every part it carries (sameListForm): what the list form leaves out (a title, a
// tab's address) may have changed, and the whole record read by the row follows the row. A row
// the program put stays when its file is read back under the identity its write left (put). What a scan read (its
// readings: each file's identity and the list form of what it held) is kept, and the next scan reads only the files
// whose identity changed, whether or not the rows of that scan were applied. The index keeps those readings on disk, so
// that a start takes them for the last ones: an entry counts only while its file's whole identity is the same, so it
// never stands in for bytes it was not made from, and a start with the index lists what a start without it lists. A row
// the program puts itself
// (`put`) is the list form of the record its write saved: the bytes it wrote.
//
// What runs where:
// - A rescan reads the folder on the scan thread (only the files changed since the last readings),
//   then makes the list forms and compares them with the rows listed on the forms thread; the
//   main thread only applies the row changes (inserts, removes, moves, changes). Scans and the
//   library's writes overlap: a scan may read the folder while a write changes it.
// - The generation counts every change of the list the program made itself (a write asked for or
//   ended, a row put or dropped, a reload): a scan begun under another generation than the one in
//   force when it ends is out of date. Its rows are not applied and the folder is read again, from
//   its readings: a file written meanwhile has another identity, so only it is read.
// - A step of a reading that throws ends as a failed reading: the rows stay, the issues say why,
//   and the next rescan runs (reading every file).
// - The folder watcher (LibraryWatch) asks for a rescan once the folder has been quiet for 300 ms
//   (at most 2 s after the first change). When the folder cannot be watched, the issues say so and
//   the folder is read every 10 s instead. A reading that found a file another program was still
//   writing reads the folder again once that file has settled (FileIdentity::settleTime).
class LibraryListing {
public:
    struct Hooks {
        std::function<void()> issuesChanged;
        std::function<void()> readyChanged;
        std::function<void()> settlingChanged;
        // The session history's folder, followed beside the workspaces (LibraryWatch::Hooks).
        std::filesystem::path sessions {};
        std::function<void()> sessionsChanged {};
    };
    enum class Loading { atOnce, inBackground };

    // Follows `store`'s folder (in `dataFolder`, which is watched for it coming and going) and
    // lists it in `list`.
    LibraryListing(async::Executor& executor, platform::FolderWatcher& folders, std::filesystem::path dataFolder,
        WorkspaceStore store, WorkspaceListModel& list, Hooks hooks);
    // Stops following the folder; an index write still due is made now.
    ~LibraryListing();
    LibraryListing(const LibraryListing&) = delete;
    LibraryListing& operator=(const LibraryListing&) = delete;

    // Before start(): the index (LibraryIndex.h) is kept in `file` (outside the workspaces
    // folder): the first scan in the background reads only the files changed since it was
    // written, and it is written again after the scans that changed it.
    void keepIndexIn(std::filesystem::path file);
    // Starts following the folder and reads it: at once on this thread, or in the background
    // (not ready until the list is in).
    void start(Loading loading);

    // The last reading's issues, and whether the folder is followed. A recovery from a backup is
    // told until the program next changes the list itself (listChanged, put, drop, reload), though
    // the readings after it find the repaired file sound.
    const QStringList& issues() const;
    // False from a start in the background until the list is in.
    bool ready() const;
    // Whether the last reading left a file unlisted because it was still being written (a save by
    // another program under way, or a damaged file waiting to settle before it is recovered from
    // its backup): it is read again once it has settled. The list lacks a workspace the folder
    // may well hold. Told before the rows of the same reading change.
    bool settling() const;

    // What the last reading read, file by file (none while a reading runs, or before the first):
    // a file whose identity is still the one noted there holds what is noted. Shared, and never
    // changed, so another thread may look at it.
    std::shared_ptr<const WorkspaceScanFiles> lastReadings() const;

    // Reads every file on this thread, now.
    void reload();
    // Reads the files changed since the last reading off this thread, then updates the changed
    // rows; asked for while one runs, it runs again once that one ends.
    void rescan();

    // A change of the list by the program's own doing is asked for or has ended: a scan under way
    // is out of date.
    void listChanged();
    // The program's own change of one row: `row` is the list form of the record a write saved (or
    // gone); `identity`, its file's right after the write, when known.
    void put(const WorkspaceRef& row, const std::optional<FileIdentity>& identity = std::nullopt);
    void drop(const Uuid& id);
    // Empties the list at once (one reset) and keeps it empty, every workspace being deleted: no
    // scan's rows and no row put are listed until release(), which reads the folder again.
    void holdEmpty();
    void release();

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace kavelo::app
