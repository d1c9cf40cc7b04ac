#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace kavelo::testing {

// A new empty folder under the system's temporary folder, removed with everything in it at the
// end of the scope. Its path is canonical (no symbolic link on the way), so paths built under it
// compare equal to what the file system resolves them to.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kavelo-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        m_path = std::filesystem::canonical(pattern);
    }
    ~TemporaryFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return m_path / name; }

    // Writes a file (with its folders) and gives its path; `executable` sets the execute bits.
    std::string file(const std::string& name, bool executable = false) const
    {
        const auto path = m_path / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "content";
        if (executable)
            std::filesystem::permissions(path, std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec,
                std::filesystem::perm_options::add);
        return path.string();
    }
    // Makes a folder (with its parents) and gives its path.
    std::string folder(const std::string& name) const
    {
        std::filesystem::create_directories(m_path / name);
        return (m_path / name).string();
    }
    // Makes a symbolic link to `target` and gives its path.
    std::string link(const std::string& name, const std::string& target) const
    {
        std::filesystem::create_symlink(target, m_path / name);
        return (m_path / name).string();
    }

private:
    std::filesystem::path m_path;
};

} // namespace kavelo::testing
