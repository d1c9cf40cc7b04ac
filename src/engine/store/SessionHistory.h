#pragma once

#include "base/Error.h"
#include "base/Uuid.h"
#include "engine/model/Workspace.h"
#include "engine/model/WorkspaceSnapshot.h"
#include "engine/store/FileSystem.h"
#include "engine/store/WorkspaceStore.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kavelo {

// The automatic snapshots of the user's session, kept as ordinary workspaces in a folder of their
// own: the latest record, which has a fixed identifier and the name "Last session", and up to
// four archives, former latest records kept under new identifiers and named
// "Last session (HH:mm)" after their capture time.
class SessionHistory {
public:
    using Path = std::filesystem::path;

    // How many archives the history keeps beside the latest record.
    static constexpr std::size_t keptArchives = 4;

    // The identifier of the latest record, the same in every installation.
    static const Uuid latestID;

    // The session history of the process: the folder "sessions" beside Store::directory().
    static SessionHistory live();

    // Touches nothing on disk.
    explicit SessionHistory(Path directory, FileSystem& fileSystem = FileSystem::real());

    const WorkspaceStore& store() const { return m_store; }

    // The latest record first (whatever the clock said when the others were made), then the
    // archives, most recently updated first. Never fails; a missing folder gives an empty list.
    std::vector<Workspace> list() const;

    // What a save did: whether it wrote a new latest record, and why archives beyond the four
    // newest could not be deleted (the session is saved all the same; the next save tries again).
    struct Saved {
        bool written = false;
        std::optional<Error> pruneFailure;

        explicit operator bool() const { return written; }
    };

    // Records `snapshot` as the latest record. When the former latest record holds the same
    // session (equal signatures, both taken from the form a file read gives), writes nothing and
    // deletes any archives beyond the four newest; `written` is false. Otherwise archives the
    // former latest record (unless an archive of it is already there, as a failed earlier attempt
    // leaves it), writes the new latest record, then deletes any archives beyond the four newest
    // and removes the latest record's backup; `written` is true. No archive is deleted before the
    // new record is written: a write that fails changes nothing (the archive it added is removed
    // again while the latest record still holds the former session), and a save stopped half-way
    // leaves at most a fifth archive, which the next save removes. An archive that cannot be
    // deleted fails nothing: the save answers with the failure (`pruneFailure`) and the next one
    // deletes it. Fails with the error of the encoding or of a write; the new record is encoded
    // before anything is written, so a value that cannot be written changes nothing. A latest
    // record written by a newer build is never replaced: the save fails with its
    // unsupported-schema error and changes nothing.
    Saved save(const WorkspaceSnapshot& snapshot) const;

    // Removes the folder with everything in it; nothing when it does not exist.
    void deleteAll() const;

    // The bytes that tell two sessions apart: the snapshot's encoding with the capture time set to
    // the epoch, no notes, the applications sorted by bundle identifier, each application's
    // windows with index 0 and sorted by their own encodings, and its context windows without
    // source links and sorted by their joined addresses. Texts sort by the Unicode scalar values
    // of their composed (NFC) form; all sorts are stable. Fails only when the encoding fails.
    static std::string signature(const WorkspaceSnapshot& snapshot);

    // "Last session (HH:mm)" with the time of `capturedAt` in the local time zone, ASCII digits.
    static std::string archiveName(Timestamp capturedAt);

private:
    // Deletes the archives of `newestFirst` (a scan's list) beyond the `keep` newest; the first
    // failure, once every one was tried. An archive dated after `savedAt`, the session being
    // saved, was made before the clock was set back: it counts as older than every other.
    std::optional<Error> pruneArchives(
        const std::vector<Workspace>& newestFirst, std::size_t keep, Timestamp savedAt) const;
    // Throws the unsupported-schema error of a latest record that a newer build wrote.
    void refuseNewerLatestRecord() const;

    WorkspaceStore m_store;
};

} // namespace kavelo
