#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kavelo::platform {

enum class FileType { Regular, Directory, SymbolicLink, Other };

// What attributesOfItemAtPath: tells about one item.
struct FileAttributes {
    FileType type = FileType::Other;
    std::uint32_t posixPermissions = 0; // the mode bits, 07777 at most

    friend bool operator==(const FileAttributes&, const FileAttributes&) = default;
};

// The file system as the platform's file manager (NSFileManager) and file addresses
// (NSURL.URLByResolvingSymlinksInPath) show it. Paths are absolute POSIX paths.
class FileManager {
public:
    virtual ~FileManager() = default;

    // Whether an item (a file or a folder) exists at `path`, following symbolic links.
    virtual bool fileExistsAtPath(std::string_view path) = 0;
    // The item at `path` itself (a symbolic link is reported as one); none when nothing is there.
    virtual std::optional<FileAttributes> attributesOfItemAtPath(std::string_view path) = 0;
    // `path` with the symbolic links of every existing part resolved and "." and ".." steps
    // removed; unchanged when it cannot be resolved.
    virtual std::string resolvingSymlinksInPath(std::string_view path) = 0;
};

// This computer's own file system.
FileManager& localFileManager();

} // namespace kavelo::platform
