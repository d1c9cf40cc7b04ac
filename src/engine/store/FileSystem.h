#pragma once

#include "base/Error.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavelo {

// Bytes read by FileSystem::readInto, reused from file to file: it grows when a file needs more
// room and is never filled with zeros. It lets go of more than a megabyte once a smaller file
// follows, so one large file does not stay in memory.
class ReadBuffer {
public:
    std::string_view view() const { return { m_data.get(), m_size }; }
    std::size_t capacity() const { return m_capacity; }
    // Room for `capacity` bytes at least, keeping the first `keep` (at most size()).
    char* reserve(std::size_t capacity, std::size_t keep = 0);
    void setSize(std::size_t size) { m_size = size; }

private:
    std::unique_ptr<char[]> m_data;
    std::size_t m_capacity = 0;
    std::size_t m_size = 0;
};

// What tells one version of a file from another without reading it: the file (device and inode),
// its size, when its content last changed and when the file last changed at all (its status change
// time, which every write, rename and change of owner or mode sets and no tool can set back), each
// to the nanosecond. Two equal identities stand for the same bytes, unless the file changed again
// within the same tick of the file system's clock: `recent` says its last change was too close to
// now to rule that out, so that a reader does not trust it next time. `settled` says it has not
// changed for settleTime, so that a program writing it in steps is most likely done. Neither is
// part of the comparison.
struct FileIdentity {
    // How long a file must have stayed as it is before bytes in it that do not decode count as
    // damage rather than a write in progress.
    static constexpr std::chrono::seconds settleTime { 5 };

    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    // The names the file has (a hard link elsewhere is a second one); not compared either.
    std::uint64_t links = 1;
    bool recent = false;
    bool settled = false;

    // Sets `recent` and `settled` as the clock reads `nowNs` (since the epoch). The file last
    // changed at the later of its two times (a file system that keeps no status change time gives
    // its creation time there), but a modification time ahead of the clock (set by hand, or by a
    // computer whose clock runs ahead) tells nothing of that: the status change time does.
    void judgeAt(std::int64_t nowNs);

    friend bool operator==(const FileIdentity& a, const FileIdentity& b)
    {
        return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modifiedNs == b.modifiedNs
            && a.changedNs == b.changedNs;
    }
};

// The file operations the workspace store and the session history use, one call per step, so that
// a test can make any step fail or stop the program after it. Every failure is an Error (domain
// Posix with the errno value, or File) whose description is the text to show the user: the
// operation, the file's name and the system's reason.
//
// Only regular files are read, replaced or removed: a folder, a pipe, a device or a socket under
// a file's name is refused, so nothing blocks on it and nothing removes it. Every rename is
// followed by a sync of its folder, so an operation that returned is on disk.
class FileSystem {
public:
    using Path = std::filesystem::path;

    // The largest file readAll reads (64 MB); a workspace file is a tiny fraction of it.
    static constexpr std::uint64_t maxFileSize = std::uint64_t { 64 } << 20;
    // Whether `error` is readAll's refusal of something that cannot be a workspace file: not a
    // regular file, or larger than maxFileSize.
    static bool isNotAFile(const Error& error);

    virtual ~FileSystem() = default;

    // The largest file readAll reads here: maxFileSize (a test's file system may take less). A
    // writer that must read its file back writes nothing larger.
    virtual std::uint64_t largestFile() const { return maxFileSize; }
    // Whether several threads may read through this file system at once (list, exists, readAll,
    // readInto, identify, age): a scan then reads and decodes a large folder's files on a few
    // threads. A test's file system, whose steps land in the order a test arranged, says no.
    virtual bool readsConcurrently() const { return false; }

    // The names of the entries of `directory` (not recursive, hidden entries included, without
    // "." and ".."), in no particular order. Fails when the folder is missing or cannot be read.
    virtual std::vector<std::string> list(const Path& directory) const = 0;
    // list, with `present[i]` true for a name that exists() finds without being asked: a regular
    // file or a folder as the listing saw it. A link, or an entry the listing does not tell the
    // kind of, is false (asking exists() finds out). By default every name is false.
    virtual std::vector<std::string> listNotingPresent(const Path& directory, std::vector<bool>& present) const;
    // Whether anything (a file or a folder) exists at `path`. Never fails.
    virtual bool exists(const Path& path) const = 0;
    // Whether a folder itself is at `path` (a link to one is no folder). Never fails.
    virtual bool isDirectory(const Path& path) const = 0;
    // Creates `directory` and every missing folder above it; nothing when it exists.
    virtual void createDirectories(const Path& directory) = 0;
    // The whole content of the file. Opens nothing but a regular file, without blocking; refuses
    // anything else and a file larger than maxFileSize (see isNotAFile).
    virtual std::string readAll(const Path& file) const = 0;
    // readAll into `buffer`; the view stays valid until the buffer's next use. By default a copy
    // of readAll's result; the computer's own file system reads straight into the buffer.
    virtual std::string_view readInto(const Path& file, ReadBuffer& buffer) const;
    // readInto, noting in `identity` first what identify gives for the file before the read. By
    // default identify, then readInto; the computer's own file system takes it from the file it
    // opened (the file it reads, with one look-up of its name less).
    virtual std::string_view readIdentified(
        const Path& file, ReadBuffer& buffer, std::optional<FileIdentity>& identity) const;
    // readIdentified of the entry `name` of `directory`. By default of `directory / name`; the
    // computer's own file system joins the two as text, without taking the path apart.
    virtual std::string_view readIdentifiedIn(
        const Path& directory, std::string_view name, ReadBuffer& buffer, std::optional<FileIdentity>& identity) const;
    // Writes `bytes` to a temporary file beside `file` and renames it over `file` in one step, so
    // `file` holds either its old content or all of the new one. Fails when something other than a
    // regular file is at `file`; the error names `file`, never the temporary. The computer's own
    // file system writes an unnamed file and names it only once it is whole, so a failed write or
    // a killed process leaves nothing beside `file` (on a file system without unnamed files, a
    // killed process may leave a hidden ".kavelo.<uuid>.tmp"; see Temporaries).
    virtual void writeAtomically(const Path& file, std::string_view bytes) = 0;
    // Copies the file `from` to `to`. Fails when something exists at `to`.
    virtual void copy(const Path& from, const Path& to) = 0;
    // Gives the regular file `from` the further name `to` (a hard link: one file under two names,
    // so what any program still writes to it shows under both). Fails when something exists at
    // `to` (the error EEXIST), when `from` is not a regular file (a link to one included), and
    // where the file system keeps no second name for a file (FAT, exFAT, some network shares).
    virtual void link(const Path& from, const Path& to) = 0;
    // Renames `from` to `to`. Fails when something exists at `to` (the error EEXIST).
    virtual void move(const Path& from, const Path& to) = 0;
    // Renames `replacement` over `target` in one step: `target` holds either its old content or
    // the replacement's, and `replacement` no longer exists afterwards. Fails when something other
    // than a regular file is at `target`.
    virtual void replace(const Path& target, const Path& replacement) = 0;
    // Removes one regular file (or a link, never what it points to). Fails when nothing exists at
    // `path` and when a folder or any other kind of entry is there.
    virtual void remove(const Path& path) = 0;
    // remove, without flushing the folder to the disk afterwards: a caller that removes many files
    // flushes it once, with syncFolderOf. By default, remove.
    virtual void removeUnflushed(const Path& path) { remove(path); }
    // Flushes to the disk the entries of the folder that holds `file` (which need not exist any
    // more): the removals and renames made in it before are then durable. Nothing by default.
    virtual void syncFolderOf(const Path& file) { (void)file; }
    // Removes `path` with everything in it; nothing when it does not exist.
    virtual void removeRecursively(const Path& path) = 0;
    // Removes the empty folder `directory`; nothing when nothing is there. Fails when it is not
    // empty (the error ENOTEMPTY) or is no folder.
    virtual void removeDirectory(const Path& directory) = 0;
    // The identity of what is at `path`, links followed (as a read follows them); none when nothing
    // is there or it cannot be looked at. Never fails.
    virtual std::optional<FileIdentity> identify(const Path& path) const = 0;
    // identify of the entry `name` of `directory`. By default of `directory / name`; the
    // computer's own file system joins the two as text, without taking the path apart (a pass
    // over a large folder looks up every name).
    virtual std::optional<FileIdentity> identifyIn(const Path& directory, std::string_view name) const;
    // How long ago the regular file at `path` last changed (none for anything else, a link
    // included, and when nothing is there; never negative). Never fails.
    virtual std::optional<std::chrono::seconds> age(const Path& path) const = 0;

    // The computer's own file system.
    static FileSystem& real();
};

} // namespace kavelo
