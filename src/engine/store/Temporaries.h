#pragma once

#include "engine/store/FileSystem.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

// The hidden temporary files the store's saves write beside their target: the store's own
// ".<id>.<uuid>.next" and the file system's ".kavelo.<uuid>.tmp" (".<name>.<uuid>.tmp" from older
// builds). A save that is stopped (a kill, a power loss) may leave its temporaries behind; a scan
// of the folder removes them once they are old enough that no save can still be writing them, and
// never while a save of this process uses one.
namespace kavelo::Temporaries {

// How old a temporary file must be before a scan removes it: longer than any save takes, so that
// a save of another process writing into the folder at the same time keeps its file.
inline constexpr std::chrono::minutes staleAfter { 5 };

// Whether `name` is a temporary file's name of a save: a dot, anything, a dot, a UUID, and ".next"
// or ".tmp".
bool isTemporaryName(std::string_view name);

// A new temporary file's path for a write of `file`, in the same folder: ".kavelo.<uuid>.tmp",
// whose length does not depend on the file's name, so that any name the file system takes for the
// file leaves room for its temporary.
FileSystem::Path pathBeside(const FileSystem::Path& file);

// Marks a temporary file as used by a save of this process while it lives. Any thread.
class InUse {
public:
    explicit InUse(FileSystem::Path path);
    ~InUse();
    InUse(const InUse&) = delete;
    InUse& operator=(const InUse&) = delete;

private:
    FileSystem::Path m_path;
};

// Whether a save of this process uses the temporary file at `path` now.
bool isInUse(const FileSystem::Path& path);

// Whether `name` is a name pathBeside gives: ".kavelo.<uuid>.tmp" exactly.
bool isWriteTemporaryName(std::string_view name);

// Removes what writes of this process killed between naming their temporary and renaming it left
// in `folder` (a folder the program writes single files into: an export's, the cache): regular
// files named as pathBeside names them that no write of this process uses now. One copy of the
// program runs for a person, so such a file that this process does not use is left over; were
// another copy writing there all the same, its rename would fail and say so, its file keeping
// what it held. Nothing else is touched (another program's temporaries, whatever they are named,
// stay). Never fails.
void removeLeftOver(FileSystem& fileSystem, const FileSystem::Path& folder);

// Removes the temporaries among `names` (the folder's entries) that are regular files older than
// staleAfter and used by no save of this process. Nothing else is touched, and a file that cannot
// be removed is left for a later scan. Never fails.
void removeStale(FileSystem& fileSystem, const FileSystem::Path& folder, const std::vector<std::string>& names);

} // namespace kavelo::Temporaries
