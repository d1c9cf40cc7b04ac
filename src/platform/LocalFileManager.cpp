/*
 * Answers the file-manager queries for this computer through std::filesystem, using the error_code
 * overloads so that failures become false, none or a merely normalised path instead of exceptions.
 */
#include "platform/FileManager.h"

#include <filesystem>
#include <system_error>

namespace kavelo::platform {

namespace {

namespace fs = std::filesystem;

class LocalFileManager final : public FileManager {
public:
    bool fileExistsAtPath(std::string_view path) override
    {
        // An empty path or one with an embedded NUL is refused before it reaches the file system.
        if (path.empty() || path.find('\0') != std::string_view::npos)
            return false;
        std::error_code error;
        return fs::exists(fs::path(path), error);
    }

    std::optional<FileAttributes> attributesOfItemAtPath(std::string_view path) override
    {
        if (path.empty() || path.find('\0') != std::string_view::npos)
            return std::nullopt;
        std::error_code error;
        // symlink_status does not follow a link, so a link is reported as one even when its target
        // is missing.
        const auto status = fs::symlink_status(fs::path(path), error);
        if (error || !fs::exists(status))
            return std::nullopt;
        FileAttributes attributes;
        if (fs::is_symlink(status))
            attributes.type = FileType::SymbolicLink;
        else if (fs::is_directory(status))
            attributes.type = FileType::Directory;
        else if (fs::is_regular_file(status))
            attributes.type = FileType::Regular;
        // Sockets, pipes and devices keep the default FileType::Other; the mask keeps only the
        // 07777 mode bits.
        attributes.posixPermissions = static_cast<std::uint32_t>(status.permissions() & fs::perms::mask);
        return attributes;
    }

    std::string resolvingSymlinksInPath(std::string_view path) override
    {
        if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos)
            return std::string(path);
        std::error_code error;
        // Resolves the existing leading part and normalises the rest; on failure the path is only
        // normalised lexically, so ".." steps go but links stay.
        const auto resolved = fs::weakly_canonical(fs::path(path), error);
        if (error)
            return fs::path(path).lexically_normal().string();
        return resolved.string();
    }
};

} // namespace

FileManager& localFileManager()
{
    static LocalFileManager manager;
    return manager;
}

} // namespace kavelo::platform
