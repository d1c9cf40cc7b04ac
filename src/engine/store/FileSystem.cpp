#include "engine/store/FileSystem.h"

#include "base/Error.h"
#include "base/Uuid.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavelo {

namespace {

using Path = FileSystem::Path;

std::string quotedName(const Path& path)
{
    return "\u201C" + path.filename().string() + "\u201D";
}

[[noreturn]] void fail(int errnoValue, std::string_view what, const Path& path)
{
    throw Error::fileSystem(errnoValue, std::string(what) + " " + quotedName(path));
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

class RealFileSystem final : public FileSystem {
public:
    std::vector<std::string> list(const Path& directory) const override
    {
        DIR* dir = ::opendir(directory.c_str());
        if (!dir)
            fail(errno, "Could not list the folder", directory);
        std::vector<std::string> names;
        errno = 0;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..")
                names.emplace_back(name);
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

    void createDirectories(const Path& directory) override
    {
        std::error_code error;
        std::filesystem::create_directories(directory, error);
        if (error)
            fail(error.value(), "Could not create the folder", directory);
    }

    std::string readAll(const Path& file) const override
    {
        Descriptor fd(openRetrying(file.c_str(), O_RDONLY));
        if (fd.get() < 0)
            fail(errno, "Could not read", file);
        struct stat info;
        if (::fstat(fd.get(), &info) != 0)
            fail(errno, "Could not read", file);
        if (S_ISDIR(info.st_mode))
            fail(EISDIR, "Could not read", file);
        std::string bytes;
        if (info.st_size > 0)
            bytes.reserve(static_cast<std::size_t>(info.st_size));
        char buffer[65536];
        while (true) {
            const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
            if (count < 0) {
                if (errno == EINTR)
                    continue;
                fail(errno, "Could not read", file);
            }
            if (count == 0)
                break;
            bytes.append(buffer, static_cast<std::size_t>(count));
        }
        return bytes;
    }

    void writeAtomically(const Path& file, std::string_view bytes) override
    {
        // Hidden, and with an extension no reader of the folder picks up.
        const Path temporary
            = file.parent_path() / ("." + file.filename().string() + "." + Uuid::random().toString() + ".tmp");
        createFile(temporary, bytes, "Could not write", file);
        if (::rename(temporary.c_str(), file.c_str()) != 0) {
            const int error = errno;
            ::unlink(temporary.c_str());
            fail(error, "Could not write", file);
        }
    }

    void copy(const Path& from, const Path& to) override
    {
        std::string bytes;
        try {
            bytes = readAll(from);
        } catch (const Error& error) {
            fail(error.code(), "Could not copy", from);
        }
        createFile(to, bytes, "Could not copy", from);
    }

    void move(const Path& from, const Path& to) override
    {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return;
        if (errno != EINVAL && errno != ENOSYS)
            fail(errno, "Could not move", from);
        // The file system cannot refuse to replace in one call: check first.
        if (exists(to))
            fail(EEXIST, "Could not move", from);
        if (::rename(from.c_str(), to.c_str()) != 0)
            fail(errno, "Could not move", from);
    }

    void replace(const Path& target, const Path& replacement) override
    {
        if (::rename(replacement.c_str(), target.c_str()) != 0)
            fail(errno, "Could not replace", target);
    }

    void remove(const Path& path) override
    {
        if (::unlink(path.c_str()) == 0)
            return;
        if (errno == EISDIR || errno == EPERM) {
            if (::rmdir(path.c_str()) == 0)
                return;
            if (errno == ENOTDIR)
                errno = EPERM;
        }
        fail(errno, "Could not remove", path);
    }

    void removeRecursively(const Path& path) override
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
        if (error && error.value() != ENOENT)
            fail(error.value(), "Could not remove", path);
    }
};

} // namespace

FileSystem& FileSystem::real()
{
    static RealFileSystem fileSystem;
    return fileSystem;
}

} // namespace kavelo
