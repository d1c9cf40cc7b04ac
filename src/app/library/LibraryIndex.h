#pragma once

#include "app/records/WorkspaceRef.h"
#include "engine/store/WorkspaceScanResult.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kavelo {
class FileSystem;
class WorkspaceStore;
} // namespace kavelo

namespace kavelo::app {

// The library's index: the readings of its last scan kept on disk (in the cache folder, never in
// the workspaces folder), so that a start reads only the files changed since instead of every
// file. Each entry is one name's reading (WorkspaceScanFiles::File: the file's and the backup's
// identities, the issues) with its workspace in the list form (WorkspaceRef::listForm: the record
// and its compact desktops, windows and counts). Only a reading that gave a workspace and needs
// no reading again is kept, and each entry's list form is the list form of the bytes read under
// the identity it records (LibraryListing keeps that rule for its readings). A start hands the
// entries to its first scan as the last readings: the scan uses an entry only while its file's
// whole identity is the same, so the index is never trusted over the files, and a start with it
// lists what a start without it lists.
//
// The file: a header (magic, version, the workspaces folder's path, device and inode), the
// entries, and a checksum of all that. One that is missing, of another version or folder,
// truncated, damaged or absurd is ignored whole.
struct LibraryIndexFolder {
    std::string path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// What an index gives: readings for the first scan and the list form of each of their records.
struct LibraryIndexReading {
    std::shared_ptr<WorkspaceScanFiles> files;
    std::unordered_map<const Workspace*, WorkspaceRef> rows; // by record
};

// The index of `files` (entries whose record `rows` holds a list form of).
std::string encodeLibraryIndex(const LibraryIndexFolder& folder, const WorkspaceScanFiles& files,
    const std::unordered_map<const Workspace*, WorkspaceRef>& rows);
// The checksum that ends an index (of all the bytes before it).
std::uint64_t libraryIndexChecksum(std::string_view bytes);
// None for anything but an intact index of `folder`. Never throws.
std::optional<LibraryIndexReading> decodeLibraryIndex(
    std::string_view bytes, const LibraryIndexFolder& folder) noexcept;

// The workspaces folder of `store` as an index names it; none when it is not there.
std::optional<LibraryIndexFolder> libraryIndexFolder(const WorkspaceStore& store);
// The index at `file` for `store`'s folder; none when there is none or it cannot be used. Never
// throws.
std::optional<LibraryIndexReading> readLibraryIndex(
    const WorkspaceStore& store, const std::filesystem::path& file) noexcept;
// Writes the index of `files` (the entries whose record `listed` holds in its list form) to `file`
// in one step (the folder made if missing), and gives the entries written. None when it could not
// be written (the index is then only missing: the next start reads every file).
std::shared_ptr<const WorkspaceScanFiles> writeLibraryIndex(const WorkspaceStore& store,
    const std::filesystem::path& file, const WorkspaceScanFiles& files,
    const std::vector<WorkspaceRef>& listed) noexcept;
// Whether the index of `files` (with `listed`, as writeLibraryIndex takes them) would hold what
// `onDisk` (the entries an index holds) does: the same names, identities, issues and records.
bool sameIndexedReadings(
    const WorkspaceScanFiles& files, const std::vector<WorkspaceRef>& listed, const WorkspaceScanFiles& onDisk);

// The index's place for the program: $XDG_CACHE_HOME/Kavelo (else ~/.cache/Kavelo)/library.index.
std::filesystem::path defaultLibraryIndexFile();

} // namespace kavelo::app
