#include "engine/store/FileSystem.h"

#include "base/Error.h"
#include "base/Utf8.h"
#include "engine/store/Temporaries.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace kavelo {

namespace {

using Path = FileSystem::Path;

// The file's name for a message: ill-formed UTF-8 in it shows as replacement characters.
std::string quotedName(const Path& path)
{
    return "\u201C" + Utf8::repaired(path.filename().string()) + "\u201D";
}

[[noreturn]] void fail(int errnoValue, std::string_view what, const Path& path)
{
    throw Error::fileSystem(errnoValue, std::string(what) + " " + quotedName(path));
}

// Codes of readAll's refusals of what cannot be a workspace file.
constexpr int notARegularFileCode = EINVAL;
constexpr int tooLargeCode = EFBIG;

[[noreturn]] void failNotARegularFile(std::string_view what, const Path& path)
{
    throw Error(Error::Domain::Posix, notARegularFileCode,
        std::string(what) + " " + quotedName(path) + ": it is not a regular file.");
}

[[noreturn]] void failTooLarge(const Path& path)
{
    throw Error(Error::Domain::Posix, tooLargeCode,
        "Could not read " + quotedName(path) + ": the file is larger than "
            + std::to_string(FileSystem::maxFileSize >> 20) + " MB.");
}

// Refuses to change `path` when something other than a regular file (or a link) is there; a
// missing entry passes.
void requireFileOrNothing(std::string_view what, const Path& path)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return;
    if (S_ISDIR(info.st_mode))
        fail(EISDIR, what, path);
    if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
        failNotARegularFile(what, path);
}

// Makes the folder's entries durable: a rename or a new file in it survives a power loss once
// this returns.
void syncFolder(std::string_view what, const Path& file)
{
    const Path folder = file.parent_path().empty() ? Path(".") : file.parent_path();
    int fd;
    do {
        fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        fail(errno, what, file);
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    // Some file systems cannot sync a folder; their renames are as durable as they get.
    if (result != 0 && error != EINVAL && error != EROFS)
        fail(error, what, file);
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    // Closes now and reports the result (a delayed write error shows here).
    int close()
    {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

int openRetrying(const char* path, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Writes all of `bytes`; false with errno set on failure.
bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Creates `path` (which must not exist) with `bytes`, flushed to the disk.
void createFile(const Path& path, std::string_view bytes, std::string_view what, const Path& reported)
{
    Descriptor fd(openRetrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666));
    if (fd.get() < 0)
        fail(errno, what, reported);
    if (!writeAll(fd.get(), bytes) || ::fsync(fd.get()) != 0 || fd.close() != 0) {
        const int error = errno;
        ::unlink(path.c_str());
        fail(error, what, reported);
    }
}

// Gives the unnamed file open at `fd` the name `path`; false with errno set on failure (EEXIST when
// something is there).
bool linkDescriptor(int fd, const Path& path)
{
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    if (errno != ENOENT && errno != EPERM)
        return false;
    // Linking a descriptor itself takes a privilege; its entry in /proc does not.
    const std::string entry = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, entry.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// writeAtomically through a hidden temporary file beside `file`, removed on every failure.
void writeThroughTemporaryName(const Path& file, std::string_view bytes)
{
    const Path temporary = Temporaries::pathBeside(file);
    const Temporaries::InUse inUse(temporary);
    createFile(temporary, bytes, "Could not write", file);
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        fail(error, "Could not write", file);
    }
    syncFolder("Could not write", file);
}

// The identity of a file as stat gives it.
FileIdentity identityOf(const struct stat& info)
{
    FileIdentity identity;
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.inode = static_cast<std::uint64_t>(info.st_ino);
    identity.size = static_cast<std::uint64_t>(info.st_size);
    identity.modifiedNs = std::int64_t { info.st_mtim.tv_sec } * 1'000'000'000 + info.st_mtim.tv_nsec;
    identity.changedNs = std::int64_t { info.st_ctim.tv_sec } * 1'000'000'000 + info.st_ctim.tv_nsec;
    identity.links = static_cast<std::uint64_t>(info.st_nlink);
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    identity.judgeAt(std::int64_t { now.tv_sec } * 1'000'000'000 + now.tv_nsec);
    return identity;
}

class RealFileSystem final : public FileSystem {
public:
    bool readsConcurrently() const override { return true; }

    std::vector<std::string> list(const Path& directory) const override { return listing(directory, nullptr); }

    std::vector<std::string> listNotingPresent(const Path& directory, std::vector<bool>& present) const override
    {
        present.clear();
        return listing(directory, &present);
    }

    // The folder's names; with `present`, whether each is a regular file or a folder (the kind
    // the folder's entry gives, where the file system gives it).
    static std::vector<std::string> listing(const Path& directory, std::vector<bool>* present)
    {
        DIR* dir = ::opendir(directory.c_str());
        if (!dir)
            fail(errno, "Could not list the folder", directory);
        std::vector<std::string> names;
        errno = 0;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") {
                names.emplace_back(name);
                if (present)
                    present->push_back(entry->d_type == DT_REG || entry->d_type == DT_DIR);
            }
            errno = 0;
        }
        const int error = errno;
        ::closedir(dir);
        if (error != 0)
            fail(error, "Could not list the folder", directory);
        return names;
    }

    bool exists(const Path& path) const override
    {
        struct stat info;
        return ::stat(path.c_str(), &info) == 0;
    }

    bool isDirectory(const Path& path) const override
    {
        struct stat info;
        return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }

    void createDirectories(const Path& directory) override
    {
        std::error_code error;
        std::filesystem::create_directories(directory, error);
        if (error)
            fail(error.value(), "Could not create the folder", directory);
    }

    std::string readAll(const Path& file) const override
    {
        ReadBuffer buffer;
        return std::string(readInto(file, buffer));
    }

    std::string_view readInto(const Path& file, ReadBuffer& buffer) const override
    {
        return read(file.c_str(), buffer, nullptr);
    }

    std::string_view readIdentified(
        const Path& file, ReadBuffer& buffer, std::optional<FileIdentity>& identity) const override
    {
        return read(file.c_str(), buffer, &identity);
    }

    std::string_view readIdentifiedIn(const Path& directory, std::string_view name, ReadBuffer& buffer,
        std::optional<FileIdentity>& identity) const override
    {
        return read(joined(directory, name), buffer, &identity);
    }

    // `directory` and `name` joined as text, in this thread's buffer until its next use (a path
    // is made only to name the file in a failure).
    static const char* joined(const Path& directory, std::string_view name)
    {
        thread_local std::string text;
        text.assign(directory.native());
        if (!text.empty() && text.back() != '/')
            text += '/';
        text += name;
        return text.c_str();
    }

    // readInto, noting the identity of the file opened in `identity` when given.
    std::string_view read(const char* file, ReadBuffer& buffer, std::optional<FileIdentity>* identity) const
    {
        // Without blocking: opening a pipe for reading would otherwise wait for a writer.
        Descriptor fd(openRetrying(file, O_RDONLY | O_NONBLOCK | O_NOCTTY));
        if (fd.get() < 0) {
            const int error = errno;
            // What is there, if anything, though it could not be opened.
            if (identity)
                *identity = identify(Path(file));
            fail(error, "Could not read", Path(file));
        }
        struct stat info;
        if (::fstat(fd.get(), &info) != 0) {
            const int error = errno;
            if (identity)
                *identity = identify(Path(file));
            fail(error, "Could not read", Path(file));
        }
        if (identity)
            *identity = identityOf(info);
        if (S_ISDIR(info.st_mode))
            fail(EISDIR, "Could not read", Path(file));
        if (!S_ISREG(info.st_mode))
            failNotARegularFile("Could not read", Path(file));
        if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > maxFileSize)
            failTooLarge(Path(file));
        // Read straight into the buffer, with room for the file and one byte more, so that the
        // end is seen without growing it; a file that grows while it is read grows the buffer.
        buffer.setSize(0);
        char* data = buffer.reserve(static_cast<std::size_t>(info.st_size) + 1);
        std::size_t size = 0;
        while (true) {
            if (size == buffer.capacity())
                data = buffer.reserve(
                    std::min<std::size_t>(std::max<std::size_t>(size * 2, 65536), maxFileSize + 1), size);
            const ssize_t count = ::read(fd.get(), data + size, buffer.capacity() - size);
            if (count < 0) {
                const int error = errno;
                if (error == EINTR)
                    continue;
                fail(error, "Could not read", Path(file));
            }
            if (count == 0)
                break;
            size += static_cast<std::size_t>(count);
            buffer.setSize(size);
            if (size > maxFileSize)
                failTooLarge(Path(file));
        }
        buffer.setSize(size);
        return buffer.view();
    }

    void writeAtomically(const Path& file, std::string_view bytes) override
    {
        requireFileOrNothing("Could not write", file);
        const Path folder = file.parent_path().empty() ? Path(".") : file.parent_path();
        // Unnamed while it is written: a write that fails, or a process killed before the file is
        // whole, leaves nothing in the folder.
        Descriptor fd(openRetrying(folder.c_str(), O_TMPFILE | O_WRONLY, 0666));
        if (fd.get() < 0) {
            // A file system (or kernel) without unnamed files: a hidden temporary name instead.
            if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
                writeThroughTemporaryName(file, bytes);
                return;
            }
            fail(errno, "Could not write", file);
        }
        if (!writeAll(fd.get(), bytes) || ::fsync(fd.get()) != 0)
            fail(errno, "Could not write", file);
        // Named once whole: the file's own name when nothing is there, else a temporary name
        // renamed over the file, so that it holds its old content or all of the new one.
        if (linkDescriptor(fd.get(), file)) {
            if (fd.close() != 0)
                fail(errno, "Could not write", file);
            syncFolder("Could not write", file);
            return;
        }
        if (errno != EEXIST) {
            // Unnamed files that cannot be linked (no /proc): write again under a temporary name.
            if (errno == ENOENT || errno == EPERM) {
                writeThroughTemporaryName(file, bytes);
                return;
            }
            fail(errno, "Could not write", file);
        }
        const Path temporary = Temporaries::pathBeside(file);
        const Temporaries::InUse inUse(temporary);
        if (!linkDescriptor(fd.get(), temporary))
            fail(errno, "Could not write", file);
        if (fd.close() != 0 || ::rename(temporary.c_str(), file.c_str()) != 0) {
            const int error = errno;
            ::unlink(temporary.c_str());
            fail(error, "Could not write", file);
        }
        syncFolder("Could not write", file);
    }

    void copy(const Path& from, const Path& to) override
    {
        std::string bytes;
        try {
            bytes = readAll(from);
        } catch (const Error& error) {
            if (isNotAFile(error))
                throw;
            fail(error.code(), "Could not copy", from);
        }
        createFile(to, bytes, "Could not copy", from);
    }

    void link(const Path& from, const Path& to) override
    {
        struct stat info;
        if (::lstat(from.c_str(), &info) != 0)
            fail(errno, "Could not link", from);
        if (!S_ISREG(info.st_mode))
            failNotARegularFile("Could not link", from);
        if (::link(from.c_str(), to.c_str()) != 0)
            fail(errno, "Could not link", from);
        syncFolder("Could not link", to);
    }

    void move(const Path& from, const Path& to) override
    {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
            if (errno != EINVAL && errno != ENOSYS)
                fail(errno, "Could not move", from);
            // The file system cannot refuse to replace in one call: check first.
            if (exists(to))
                fail(EEXIST, "Could not move", from);
            if (::rename(from.c_str(), to.c_str()) != 0)
                fail(errno, "Could not move", from);
        }
        syncFolder("Could not move", from);
        if (from.parent_path() != to.parent_path())
            syncFolder("Could not move", to);
    }

    void replace(const Path& target, const Path& replacement) override
    {
        requireFileOrNothing("Could not replace", target);
        if (::rename(replacement.c_str(), target.c_str()) != 0)
            fail(errno, "Could not replace", target);
        syncFolder("Could not replace", target);
    }

    void remove(const Path& path) override
    {
        removeUnflushed(path);
        syncFolder("Could not remove", path);
    }

    void removeUnflushed(const Path& path) override
    {
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0)
            fail(errno, "Could not remove", path);
        if (S_ISDIR(info.st_mode))
            fail(EISDIR, "Could not remove", path);
        if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
            failNotARegularFile("Could not remove", path);
        if (::unlink(path.c_str()) != 0)
            fail(errno, "Could not remove", path);
    }

    void syncFolderOf(const Path& file) override { syncFolder("Could not remove", file); }

    void removeRecursively(const Path& path) override
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
        if (error && error.value() != ENOENT)
            fail(error.value(), "Could not remove", path);
    }

    void removeDirectory(const Path& directory) override
    {
        if (::rmdir(directory.c_str()) != 0 && errno != ENOENT)
            fail(errno, "Could not remove", directory);
    }

    std::optional<FileIdentity> identify(const Path& path) const override { return identifying(path.c_str()); }

    std::optional<FileIdentity> identifyIn(const Path& directory, std::string_view name) const override
    {
        return identifying(joined(directory, name));
    }

    static std::optional<FileIdentity> identifying(const char* path)
    {
        struct stat info;
        if (::stat(path, &info) != 0)
            return std::nullopt;
        return identityOf(info);
    }

    std::optional<std::chrono::seconds> age(const Path& path) const override
    {
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            return std::nullopt;
        const auto changed = std::chrono::system_clock::time_point(
            std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec));
        const auto since = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now() - changed);
        return std::max(since, std::chrono::seconds(0));
    }
};

} // namespace

void FileIdentity::judgeAt(std::int64_t nowNs)
{
    const std::int64_t lastChangeNs = modifiedNs > nowNs ? changedNs : std::max(modifiedNs, changedNs);
    // A file system's clock may tick in steps of milliseconds: a change within the second
    // before now could be followed by another one under the same time.
    recent = nowNs - lastChangeNs < 1'000'000'000;
    settled = nowNs - lastChangeNs >= std::chrono::nanoseconds(settleTime).count();
}

bool FileSystem::isNotAFile(const Error& error)
{
    return error.domain() == Error::Domain::Posix
        && (error.code() == EISDIR || error.code() == notARegularFileCode || error.code() == tooLargeCode);
}

char* ReadBuffer::reserve(std::size_t capacity, std::size_t keep)
{
    constexpr std::size_t keptAtMost = std::size_t { 1 } << 20;
    const bool outgrown = capacity > m_capacity;
    const bool oversized = m_capacity > keptAtMost && capacity <= keptAtMost;
    if (outgrown || oversized) {
        const std::size_t room = std::max<std::size_t>(capacity, 4096);
        std::unique_ptr<char[]> data(new char[room]); // not value-initialised: no zero-fill
        keep = std::min(keep, m_size);
        if (keep > 0)
            std::memcpy(data.get(), m_data.get(), keep);
        m_data = std::move(data);
        m_capacity = room;
        m_size = keep;
    }
    return m_data.get();
}

std::vector<std::string> FileSystem::listNotingPresent(const Path& directory, std::vector<bool>& present) const
{
    std::vector<std::string> names = list(directory);
    present.assign(names.size(), false);
    return names;
}

std::string_view FileSystem::readIdentified(
    const Path& file, ReadBuffer& buffer, std::optional<FileIdentity>& identity) const
{
    identity = identify(file);
    return readInto(file, buffer);
}

std::string_view FileSystem::readIdentifiedIn(
    const Path& directory, std::string_view name, ReadBuffer& buffer, std::optional<FileIdentity>& identity) const
{
    return readIdentified(directory / name, buffer, identity);
}

std::optional<FileIdentity> FileSystem::identifyIn(const Path& directory, std::string_view name) const
{
    return identify(directory / name);
}

std::string_view FileSystem::readInto(const Path& file, ReadBuffer& buffer) const
{
    const std::string bytes = readAll(file);
    buffer.setSize(0);
    char* data = buffer.reserve(bytes.size());
    std::copy(bytes.begin(), bytes.end(), data);
    buffer.setSize(bytes.size());
    return buffer.view();
}

FileSystem& FileSystem::real()
{
    static RealFileSystem fileSystem;
    return fileSystem;
}

} // namespace kavelo
