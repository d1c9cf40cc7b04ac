#include "engine/restore/Documents.h"

#include "platform/Platform.h"

#include <QString>

#include <algorithm>
#include <filesystem>
#include <iterator>

namespace kavelo::Restore {

namespace {

constexpr std::string_view fileManagerBundleIdentifier = "com.apple.finder";

// Folders that open as one thing, and run or install code when they are opened.
constexpr std::string_view packageExtensions[] { "app", "appex", "bundle", "component", "framework", "kext",
    "mdimporter", "osax", "plugin", "prefpane", "qlgenerator", "saver", "service", "systemextension", "xpc", "action",
    "workflow", "scptd", "pkg", "mpkg" };

// Files that run, install or open something else when they are opened: scripts and executables,
// installers, disk images and settings profiles, and files that stand for another location.
constexpr std::string_view runnableFileExtensions[] { "app", "command", "tool", "sh", "bash", "zsh", "csh", "tcsh",
    "ksh", "fish", "py", "pyc", "pyw", "pl", "rb", "php", "scpt", "applescript", "jxa", "jar", "terminal", "exe", "msi",
    "bat", "cmd", "com", "ps1", "vbs", "run", "bin", "dylib", "so", "appimage", "desktop", "pkg", "mpkg", "dmg", "iso",
    "mobileconfig", "configprofile", "shortcut", "definition", "safariextz", "workflow", "action", "webloc", "inetloc",
    "fileloc", "url", "afploc", "ftploc" };

std::string withoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string lastComponent(std::string_view path)
{
    const std::string trimmed = withoutTrailingSlash(std::string(path));
    const auto slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string lexicallyNormal(const std::string& path)
{
    std::string normal = std::filesystem::path(path).lexically_normal().string();
    return normal.empty() ? path : normal;
}

bool hasDotSteps(std::string_view path)
{
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto end = std::min(path.find('/', start), path.size());
        const auto step = path.substr(start, end - start);
        if (step == "." || step == "..")
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

std::optional<std::string> documentKey(const Url& location)
{
    if (!location.isFileUrl())
        return std::nullopt;
    const std::string path = location.path();
    if (path.empty() || path.front() != '/')
        return std::nullopt;
    const std::string resolved = platform::current().fileManager().resolvingSymlinksInPath(lexicallyNormal(path));
    const std::string key = withoutTrailingSlash(resolved);
    return QString::fromStdString(key).toLower().toStdString();
}

Url standardized(const Url& location)
{
    if (!location.isFileUrl())
        return location;
    const std::string path = location.path();
    if (path.empty() || path.front() != '/' || !hasDotSteps(path))
        return location;
    const bool isDirectory = path.back() == '/';
    return Url::fromLocalPath(lexicallyNormal(path), isDirectory).value_or(location);
}

std::string fileName(const Url& location)
{
    return lastComponent(location.path());
}

namespace {

// The extension of the last component of `name`, lower-cased; empty when it has none.
std::string extensionOf(std::string_view name)
{
    const std::string last = lastComponent(name);
    const auto dot = last.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == last.size())
        return {};
    return QString::fromStdString(last.substr(dot + 1)).toLower().toStdString();
}

template <std::size_t N> bool among(const std::string& extension, const std::string_view (&list)[N])
{
    return !extension.empty() && std::find(std::begin(list), std::end(list), extension) != std::end(list);
}

// Whether the extension of a folder's name marks a bundle or package (an application, a plug-in,
// an installer package, ...).
bool isPackage(std::string_view name)
{
    return among(extensionOf(name), packageExtensions);
}

// Whether the extension of a file's name (after the last ".", any letter case) marks something
// that runs or installs code when it is opened, or opens another location.
bool hasRunnableExtension(std::string_view name)
{
    return among(extensionOf(name), runnableFileExtensions);
}

} // namespace

bool mayReopen(std::string_view path, std::string_view bundleIdentifier)
{
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos)
        return false;
    auto& files = platform::current().fileManager();
    const std::string resolved = files.resolvingSymlinksInPath(lexicallyNormal(std::string(path)));
    const auto attributes = files.attributesOfItemAtPath(resolved);
    if (!attributes)
        return false;
    switch (attributes->type) {
    case platform::FileType::Directory:
        return bundleIdentifier == fileManagerBundleIdentifier && !isPackage(path) && !isPackage(resolved);
    case platform::FileType::Regular:
        return bundleIdentifier != fileManagerBundleIdentifier && (attributes->posixPermissions & 0111) == 0
            && !hasRunnableExtension(path) && !hasRunnableExtension(resolved);
    case platform::FileType::SymbolicLink: // a link that does not resolve
    case platform::FileType::Other: // devices, sockets, pipes
        return false;
    }
    return false;
}

} // namespace kavelo::Restore
