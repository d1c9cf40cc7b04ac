#pragma once

#include "base/Error.h"
#include "base/Timestamp.h"
#include "base/Uuid.h"
#include "engine/model/Workspace.h"
#include "engine/store/FileSystem.h"
#include "engine/store/WorkspaceLoadIssue.h"
#include "engine/store/WorkspaceScanResult.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kavelo {

// Workspaces kept in one folder: one JSON file per workspace named after its identifier
// ("<lower-case id>.json"), one backup holding the version before the last save
// ("<lower-case id>.json.bak"), and hidden temporary files ending in ".next" while a save runs.
// Bytes that a repair or a save replaced because they did not decode are kept beside their file
// as "<name>.damaged" ("<name>.2.damaged", ... when that is taken), which nothing reads or removes.
// A scan removes the temporary files that stopped saves left behind (see Temporaries.h).
// Any other "*.json" file in the folder is read too, as a workspace under a name that is not its
// identifier's (a legacy name); a scan moves it to its identifier's name when that is free. An
// editor's lock beside a file being edited (".#<name>", Emacs's) is no workspace file.
//
// The store is a value holding its folder and the file system it works through; every operation
// goes to the disk when called (no cache, no index: a deletion given a scan's readings still looks
// up the identity of every file it does not read). File names are only ever built from the
// identifier a file parsed to, never from other text inside a file.
//
// Threads. Every write of this process to one folder is serialised by the folder's write lock,
// which every store made for that folder shares (copies included, on any thread): a save, a
// deletion, updateLastRestored and a scan's repairs (a file rewritten from its backup, a legacy
// file moved, stopped saves' temporaries removed). A scan reads without the lock and takes it for
// each repair, reading the file again under it just before writing: a repair happens only when
// its reason still holds (the file still does not decode; the legacy file is still there holding
// the workspace and its identifier's name is still free), so that a save, a rename or a deletion
// that landed since the scan's read is never undone by it.
//
// Which copy of a workspace counts. Two files can hold one identifier (a legacy file beside the
// identifier's own file, a copy made by hand). The scan lists the copy with the later updatedAt;
// on equal times, the copy in the file bearing the identifier's name; otherwise the first found
// (files are read in the byte order of their names). A scan replaces a file by its backup only
// when the file was read whole, does not decode, and has neither changed during the read nor within
// FileIdentity::settleTime (else another program is most likely writing it: it is reported, and
// read again by a later scan); the damaged bytes are kept beside it, and the replacement happens
// only while the file is still that version. Everything else is reported and left alone: a file
// that could not be read (no permission, an I/O error, a link loop, gone), one written by a newer
// build (or with a version that is no whole number), and anything that is not a regular file (a
// folder, a pipe, a device) or is larger than FileSystem::maxFileSize, never opened further.
// Operations by identifier (load, updateLastRestored, deleteWorkspace) settle the same question by
// reading the folder without changing it, but never from a backup: the identifier's own file
// counts as it is, and when it cannot be read they fail rather than act on an older version. Saves
// always write the identifier's own file.
class WorkspaceStore {
public:
    using Path = std::filesystem::path;

    // Touches nothing on disk; the folder need not exist.
    explicit WorkspaceStore(Path directory, FileSystem& fileSystem = FileSystem::real());

    const Path& directory() const { return m_directory; }
    FileSystem& fileSystem() const { return *m_fileSystem; }

    // Holds the folder's write lock (see above) while it lives, for a caller whose several
    // operations must not interleave with another thread's writes (read, decide, then write).
    // Recursive: the store's own operations take it again inside.
    [[nodiscard]] std::unique_lock<std::recursive_mutex> lockForWriting() const;

    // directory / "<lower-case id>.json".
    Path url(const Uuid& id) const;
    // url(id) with ".bak" appended.
    Path backupURL(const Uuid& id) const;

    // Reads every workspace of the folder. Never fails: a folder that is missing or cannot be
    // listed gives an empty result, and every problem becomes an issue. Repairs as it goes:
    // rewrites a file from its backup and moves a legacy file to its identifier's name.
    WorkspaceScanResult scan() const;
    // The same scan, with every rule above, as shared records and with what it read file by file
    // (`files`), which the next scan of this folder can be given as `previous`. A name whose file
    // has the identity it had then (and, where that scan read the backup, whose backup has too)
    // is not read again: its record and its issues are the previous scan's, and the rules that
    // look at more than one file (which copy counts, repairs from backup, legacy moves) apply to
    // it as to a file just read. Without `previous`, every file is read. A file that does not
    // decode while it settles (see above) keeps the workspace `previous` read from it (when its
    // workspaces are `shown`), listed as it was with an issue that says so, until the file has
    // settled, with or without a backup.
    // With `keep`, each workspace the scan reads is handed to it as soon as it is decoded (on the
    // thread that read it), and the scan keeps the record it gives instead of the whole one (the
    // form its caller lists): the whole records never pile up. The record given must keep the
    // workspace's identifier, name and dates, which the scan's rules read. A workspace that a
    // repair or a move writes is written whole (read again for it), and then handed to `keep`.
    // With `readKept` too, the bytes of each file the scan reads are handed to it first: the
    // record it gives (the form `keep` makes of the workspace the bytes decode to, made straight
    // from the bytes) is kept as it is; none lets the scan decode them whole, as without it.
    // Unlike scan(), it fails, with the listing's error, when the folder is there but cannot be
    // listed (no permission, not a folder, a failing disk or mount): its caller keeps what it
    // listed before and says why, where an empty result would pass for an empty library. A
    // missing folder gives an empty result, as ever.
    using Keep = std::function<std::shared_ptr<const Workspace>(Workspace&&)>;
    using ReadKept = std::function<std::shared_ptr<const Workspace>(std::string_view bytes)>;
    WorkspaceLibraryScan scan(
        const WorkspaceScanFiles* previous, const Keep& keep = {}, const ReadKept& readKept = {}) const;

    // Writes the workspace to its identifier's file. The encoding comes first, so a value that
    // cannot be written, or whose file would be larger than a read takes (FileSystem::maxFileSize),
    // fails with nothing touched and a text that names the workspace. Then, in this order: the folder is created;
    // the bytes go to a temporary file; when a file exists already, it is copied to a second
    // temporary file that is renamed over the backup in one step, and the first temporary file is
    // renamed over the file in one step (else it is moved to the file's name). At every moment
    // the file and the backup each hold a complete version, and the backup is only ever replaced
    // by the version the save replaces; a file that holds no workspace does not replace a backup
    // that does (the file is kept as "<name>.damaged" instead, see keepDamaged). Something other
    // than a regular file under the name, a file that cannot be read, or bytes that do not decode
    // in a file changed within FileIdentity::settleTime (another program's write in progress:
    // "Could not save “Work”: another program is writing its file.") fails the save before
    // anything is written. When another program puts a version of its own in place during the
    // save (the file is no longer the one copied to the backup, checked just before each
    // replace), that version stays and the save fails saying so. A file under the name that holds
    // another workspace (put there by hand, or two files swapped) is never replaced nor made the
    // backup: it first moves to that workspace's own name, when that is free (or, for update, holds
    // a copy of this workspace the update read), else the save fails. Fails with the underlying error,
    // its text naming the workspace rather than a file the person never saw; temporary files are
    // removed on failure.
    void save(const Workspace& workspace) const;

    // The workspace from its identifier's file, or from another file holding the identifier by
    // the rule above; never from a backup. Changes nothing on disk. Fails with the error of the
    // identifier's own file when that exists and cannot be read (read, decoding or an unsupported
    // schema; bytes that do not decode in a file changed within FileIdentity::settleTime fail with
    // "another program is writing its file"), or with the no-such-file error when no file holds
    // the identifier.
    Workspace load(const Uuid& id) const;

    // The workspace in its identifier's own file, read alone, without a look at the folder's other
    // files: one read however many workspaces the folder holds. None when that file is missing,
    // cannot be read or holds another workspace (load(id) then settles it). A copy under another
    // name (which a scan moves to the identifier's name when it can) is not seen.
    std::optional<Workspace> loadOwnFile(const Uuid& id) const;
    // The copy a scan lists, for a caller whose list shows a copy of the identifier last updated at
    // `listedAt`: the identifier's own file read alone when it is at least that recent (one read
    // however many workspaces the folder holds; on equal times that file counts, by the rule
    // above), else as load(id), reading the folder. So a copy under another name that the caller's
    // list shows is never passed over for an older own file.
    Workspace loadListed(const Uuid& id, Timestamp listedAt) const;

    // Scans (with its repairs; the issues are dropped) and gives the first listed workspace whose
    // name equals `name` without regard to case. Fails with the no-such-file error when none does.
    Workspace load(std::string_view name) const;

    // Removes every file that holds the workspace: each file under another name that holds it
    // (its backup first), then the backup, then the identifier's own file (the file stays when it
    // holds another workspace, and so does any backup that holds another, as two files swapped by
    // hand leave them; the identifier's own backup goes all the same when it holds this
    // workspace). A backup always goes before its file, so a deletion stopped
    // half-way never leaves a backup to bring the workspace back. Fails with the no-such-file error
    // when neither the identifier's file nor any other readable copy exists (a lone backup is left
    // alone), when something other than a regular file bears the identifier's name (nothing is
    // removed then), or with the error of a removal. Each file the workspace was read from goes
    // only while it holds the bytes read: another program's write in between (checked before
    // anything is removed, and again just before each removal) is kept, and the deletion fails
    // saying so, unless no file holds the workspace any more, when it has ended.
    // With `known`, what a scan of this folder read (WorkspaceLibraryScan::files), a file whose
    // identity is still the one that scan noted, and that held no copy of the workspace then (or
    // no workspace at all), is not read again: only its identity is looked up. Every other file is
    // read as without it, the identifier's own file always. A folder of many files is looked
    // through on a few threads, where the file system allows it.
    void deleteWorkspace(const Uuid& id, const WorkspaceScanFiles* known = nullptr) const;

    // deleteWorkspace for each of `ids`, with the folder listed and each of its files read once
    // for all of them rather than once for each. A workspace whose identifier's own file holds it,
    // and no file under another name, goes as deleteWorkspace removes it (its backup unless that
    // holds another workspace, then the file, only while the file holds the bytes read: another
    // program's write in between is kept and said). Any other one (a copy under another name, an
    // own file that cannot be read, does not decode, holds another workspace or is not a regular
    // file) goes through deleteWorkspace itself. The folder is flushed to the disk twice in all
    // (once the backups have gone, then once the files have), not after each removal. Each
    // failure, a workspace that no file holds any more included (the no-such-file error), goes to
    // `failed`; the others are still deleted.
    using Failed = std::function<void(const Uuid&, const std::exception&)>;
    void deleteWorkspaces(const std::vector<Uuid>& ids, const Failed& failed) const;

    // A change made to a stored workspace (see update).
    using Edit = std::function<void(Workspace&)>;
    // How often update reads and changes a workspace whose files another program keeps changing.
    static constexpr int updateAttempts = 4;

    // Reads the workspace as load(id) does (with `listedAt`, as loadListed does), has `edit` change
    // it and saves it over the version read, and no other: the save (under the write lock, just
    // before anything is written, and again just before each replace) finds the bytes of every file
    // the read took the workspace from (the identifier's own file, there or missing, and any copy
    // under another name) as they were read. When another program wrote or removed one in
    // between, nothing is written, and the workspace is read again and `edit` called on what it
    // holds now, so that both changes stay; after updateAttempts reads the update fails ("Could not
    // save “Work”: another program keeps changing its file, and its version was kept.") with that
    // program's version in place. A read that fails fails the update with load's error (a file
    // removed in between: the no-such-file error), and nothing is written: a removed workspace does
    // not come back. `edit` may run more than once, each time on the record just read. Gives the
    // record saved.
    Workspace update(const Uuid& id, const Edit& edit, std::optional<Timestamp> listedAt = std::nullopt) const;

    // Sets lastRestoredAt on the workspace that load(id) gives (every other field as read, in its
    // migrated form; the copy a scan lists) and saves it as update does, giving the record saved.
    // None, writing nothing, when it cannot be read (a damaged file of the identifier included,
    // whatever its backup holds; a file removed before the save); a failed save is thrown. With
    // `listedAt`, the workspace read is loadListed's.
    std::optional<Workspace> updateLastRestored(
        const Uuid& id, Timestamp time, std::optional<Timestamp> listedAt = std::nullopt) const;

private:
    struct Found;
    struct Copy;
    struct Pass;
    struct Reading;
    // What an update read: a hash of the bytes of each file it took the workspace from, by name
    // (none for the identifier's own file when it was missing).
    using Version = std::map<std::string, std::optional<std::uint64_t>>;
    struct Versioned;

    // The workspace as update reads it, with the version it was read from.
    Versioned readVersioned(const Uuid& id, std::optional<Timestamp> listedAt) const;
    // update, or none when a read fails and `unreadableIsNone`.
    std::optional<Workspace> applyEdit(
        const Uuid& id, const Edit& edit, std::optional<Timestamp> listedAt, bool unreadableIsNone) const;
    struct Replaced;
    // save, over `version` only when given (see update): else it throws a ChangedSinceRead.
    void save(const Workspace& workspace, const Version* version) const;
    // Before a save of `workspace` writes `file`, which holds the workspace `other` (put there by
    // hand, or the two files swapped): moves `file`, still the version `identity`, to `other`'s
    // own name, when that is free or holds a copy of `workspace` that `version` noted as read (and
    // that still holds it). Else throws, and nothing is moved.
    void moveAnotherHome(const Workspace& workspace, const Path& file, const Uuid& other,
        const std::optional<FileIdentity>& identity, const Version* version) const;
    // deleteWorkspace's removals of what a resolution of `id` read: each of `read` (the
    // identifier's own file last, when `ownFileGoes`), each backup before its file, each file only
    // while it holds the bytes `version` noted; `shownName` names the workspace in the failure.
    void removeRead(const Uuid& id, const std::vector<Path>& read, bool ownFileGoes, const Version& version,
        const std::string& shownName) const;
    // When a file a deletion of `id` read was written since: returns when no file holds the
    // workspace any more, else throws that another program's version was kept.
    void changedMeanwhile(const Uuid& id, const std::string& shownName) const;
    // A workspace of deleteWorkspaces that its own file alone holds, with the hash of that file's
    // bytes as read.
    struct Alone {
        Uuid id;
        Path file;
        std::uint64_t hash;
        std::string shown;
    };
    // Removes each of `alone` as deleteWorkspace would, each backup first and then each file, the
    // folder flushed after each of the two (not after each removal); a failure goes to `attempt`,
    // which runs a step and gives whether it succeeded.
    void removeAlone(
        std::vector<Alone>& alone, const std::function<bool(const Uuid&, const std::function<void()>&)>& attempt) const;
    // Whether `file` holds the bytes `version` noted for it (missing: none; unreadable, with none
    // noted, as when read).
    bool holdsVersion(const Version& version, const Path& file) const;
    // Throws a ChangedSinceRead unless each file of `version` other than `ownName` holds the bytes
    // it held when read.
    void requireOtherCopies(const Workspace& workspace, const Version& version, const std::string& ownName) const;
    // What a save of `workspace` to `file` replaces (looked at under the write lock), or a thrown
    // failure when it must not be replaced; over `version`, a ChangedSinceRead when the file is not
    // the one read.
    Replaced lookAtReplaced(
        const Workspace& workspace, const Path& file, const Path& backup, const Version* version) const;

    // One pass over the folder: the scan (all workspaces, with repairs and issues) or, with
    // `wanted`, the resolution of one identifier (read-only).
    // A scan given `record` notes there what it read (reusing `previous`'s readings where the files
    // did not change).
    // A resolution given `version` notes there the version of each file it read the workspace from.
    // A resolution given `previous` passes over the files that scan found unchanged and without
    // the identifier (see passedOver).
    Pass run(const std::optional<Uuid>& wanted, const WorkspaceScanFiles* previous = nullptr,
        WorkspaceScanFiles* record = nullptr, const Keep* kept = nullptr, const ReadKept* readKept = nullptr,
        Version* version = nullptr) const;
    // A scan's readings of `names` (readRemembered with `record`, else readForScan), each into its
    // own pass and record, made on a few threads at once; none when the file system cannot be
    // read from several threads or the folder is small. Reads only: the pass takes each reading
    // in the order of the names, with its repairs and moves, as if it had just made it.
    std::vector<Reading> readAhead(const std::vector<std::string>& names, const Pass& pass,
        const WorkspaceScanFiles* previous, bool remembered) const;
    // Takes one reading of readAhead into `pass` (and `record`, when given) as if the pass had
    // just made it; rethrows its failure.
    static std::optional<Copy> taken(Reading& reading, Pass& pass, WorkspaceScanFiles* record);
    // For each of `names`, whether a resolution of `wanted` may pass over it, as its own reading
    // would find no copy there: a file that `known` (a scan's readings) found without a copy of
    // `wanted` and whose identity has not changed since, or, looked through ahead on a few
    // threads, a file that cannot be read or whose bytes cannot hold the identifier (mayHold).
    // Never the identifier's own file. Empty when nothing is passed over ahead (no readings, and a
    // small folder or a file system read from one thread): the pass then reads every name.
    std::vector<char> passedOver(
        const std::vector<std::string>& names, const Uuid& wanted, const WorkspaceScanFiles* known) const;
    // The names a pass reads, each once, in the byte order of the names: every "*.json" file, and
    // the file a backup stands for when that file is missing. None when the folder cannot be
    // listed, except the wanted identifier's own name for a resolution.
    // With `standIns`, notes there the names that only a lone backup stands for; with `unlisted`,
    // why a scan could not list a folder that is there.
    std::vector<std::string> candidateNames(const std::optional<Uuid>& wanted,
        std::set<std::string>* standIns = nullptr, std::optional<Error>* unlisted = nullptr) const;
    // A scan's reading of one name: the file, else its backup (only for a file that was read whole
    // and does not decode, unchanged during the read and settled, or for a lone backup); what cannot
    // be read becomes an issue. With `entry`, notes there the file's identity before the read (when
    // not `identified` there already), the backup's identity when it reads the backup, and whether
    // to read the name again.
    // `last`, the workspace a scan before read from the file, stands for a file that does not
    // decode while it settles (nothing is repaired from it), and is named in the issue of a file
    // that neither decodes nor has a backup that does; with neither it nor a backup, such a file
    // is reported at once. A file that changed during the read is read once more when `again`.
    std::optional<Copy> readForScan(const std::string& name, Pass& pass, WorkspaceScanFiles::File* entry = nullptr,
        const std::shared_ptr<const Workspace>& last = {}, bool again = true, bool identified = false) const;
    // readForScan, or the previous scan's reading of the name when its files did not change; the
    // reading is noted in `record`.
    std::optional<Copy> readRemembered(
        const std::string& name, Pass& pass, const WorkspaceScanFiles* previous, WorkspaceScanFiles& record) const;
    // A resolution's reading of one name: the file only, and only when it holds `wanted`; notes
    // why the identifier's own file could not be read, or that it holds another workspace.
    std::optional<Copy> readForResolution(const std::string& name, const Uuid& wanted, Pass& pass) const;
    // A damaged file read again under the write lock, just before its repair: what readForScan
    // gives now, or none without an issue when the file and its backup have both gone since.
    std::optional<Copy> readAgainForRepair(const std::string& name, Pass& pass) const;
    // `copy`, read at `name`, or none when it is a lone backup's of a workspace that another file
    // of the pass holds as new or newer (the file was renamed or moved by hand).
    static std::optional<Copy> unlessLeftBehind(const std::string& name, std::optional<Copy> copy, const Pass& pass);
    // `names` in their order, those among `last` after the others.
    static std::vector<std::string> lastOf(std::vector<std::string> names, const std::set<std::string>& last);
    // Writes a workspace read from its backup back to `file`, with an issue either way: only while
    // `file` is still the damaged version read (or still missing), whose bytes are kept (keepDamaged).
    void repairFromBackup(const Path& file, const Copy& copy, Pass& pass) const;
    // Where keepDamaged kept a damaged file, and the file's identity from then on (a second name
    // changes the file's status change time, and nothing else).
    struct KeptDamaged {
        Path path;
        FileIdentity identity;
        bool linked; // the file itself under a second name, not a copy of its bytes
    };
    // Keeps `file` under the first free name of "<name>.damaged", "<name>.2.damaged", ... (names no
    // scan reads or removes): the file itself under that second name, so that a program still
    // writing it in place (paused longer than the settling time) finishes its version there once
    // the file's name holds another; where the file system keeps no second name, a copy of its
    // bytes. Gives where, when the file still is the version `identity` after that; none (and
    // nothing left) when it could not.
    std::optional<KeptDamaged> keepDamaged(const Path& file, const FileIdentity& identity) const;
    // Adds a copy to the pass, or settles which of two copies of one identifier counts; `name` is
    // the file's, as listed.
    static void keep(
        Pass& pass, std::shared_ptr<const Workspace> workspace, bool inIdentifierFile, const std::string& name);
    // Moves the workspace read from `file` to its identifier's name when the file bears another
    // name and that name is free: no file there, and no backup there that holds a workspace.
    // Under the write lock, `file` is read again first: it must still hold the workspace (then
    // what it holds now is moved, and `workspace` becomes that); a file that does not decode stays.
    // The move saves over that version only, and `file` goes only while it still holds it: another
    // program's write in between stays, the copy written is removed again, and the next scan
    // reads the file anew.
    // True when it was moved.
    // What it moves is written whole, and kept as `pass` keeps the records it reads.
    bool migrateLegacyFileIfNeeded(const Path& file, std::shared_ptr<const Workspace>& workspace,
        std::vector<WorkspaceLoadIssue>& issues, const Pass& pass) const;
    Path temporaryURL(const Uuid& id) const;

    Path m_directory;
    FileSystem* m_fileSystem;
    std::shared_ptr<std::recursive_mutex> m_writing; // the folder's write lock
};

} // namespace kavelo
