#include "engine/restore/Documents.h"

#include "engine/model/FileAddress.h"
#include "platform/Platform.h"

#include <QString>

#include <algorithm>
#include <iterator>

namespace kavelo::Restore {

namespace {

// Applications that run the scripts and programs they are asked to open, rather than show them:
// the system's terminal and the common third-party terminals (iTerm, Warp, Ghostty, kitty,
// Alacritty, WezTerm, Hyper), Script Editor (which runs applets), and the launchers of Python
// scripts and Java archives. A script reopened with any other application (an editor) is shown,
// not run.
constexpr std::string_view hostsThatRunWhatTheyOpen[] { "com.apple.Terminal", "com.googlecode.iterm2",
    "dev.warp.Warp-Stable", "com.mitchellh.ghostty", "net.kovidgoyal.kitty", "org.alacritty", "com.github.wez.wezterm",
    "co.zeit.hyper", "com.apple.ScriptEditor2", "org.python.PythonLauncher", "com.apple.JarLauncher" };

// Items that run or install code whenever they are opened, with whatever application: bundles
// (applications, plug-ins, extensions, Quick Actions), installer packages and disk images, and
// settings profiles and browser extensions that install themselves.
constexpr std::string_view installingExtensions[] { "app", "appex", "bundle", "component", "framework", "kext",
    "mdimporter", "osax", "plugin", "prefpane", "qlgenerator", "saver", "service", "systemextension", "xpc", "action",
    "workflow", "pkg", "mpkg", "dmg", "mobileconfig", "configprofile", "safariextz" };

// Files that a terminal or script host runs when it opens them: shell and other scripts, script
// bundles, Java archives and the terminal's own settings files (which can start commands).
constexpr std::string_view scriptExtensions[] { "command", "tool", "sh", "bash", "zsh", "csh", "tcsh", "ksh", "fish",
    "py", "pyc", "pyw", "pl", "rb", "php", "js", "scpt", "scptd", "applescript", "jxa", "jar", "terminal", "run",
    "bin" };

constexpr std::string_view installsReason = "not reopened: opening it would run or install software";
constexpr std::string_view runsReason = "not reopened: a terminal or script host would run it";
constexpr std::string_view notAFileReason = "not reopened: it is neither a file nor a folder";
constexpr std::string_view unreadableReason = "not reopened: its location could not be read";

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

// Whether the last step of `path` names a folder: it ends in "/", "." or "..".
bool endsInFolderStep(std::string_view path)
{
    return path.ends_with('/') || path.ends_with("/.") || path.ends_with("/..");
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
    const auto path = FileAddress::normalizedPath(location);
    if (!path)
        return std::nullopt;
    const std::string resolved = platform::current().fileManager().resolvingSymlinksInPath(*path);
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
    return Url::fromLocalPath(FileAddress::normalizePath(path), endsInFolderStep(path)).value_or(location);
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

} // namespace

bool runsWhatItOpens(std::string_view bundleIdentifier)
{
    return std::find(std::begin(hostsThatRunWhatTheyOpen), std::end(hostsThatRunWhatTheyOpen), bundleIdentifier)
        != std::end(hostsThatRunWhatTheyOpen);
}

std::optional<std::string> refusal(std::string_view path, std::string_view bundleIdentifier)
{
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos)
        return std::string(unreadableReason);
    auto& files = platform::current().fileManager();
    const std::string resolved = files.resolvingSymlinksInPath(FileAddress::normalizePath(path));
    const auto attributes = files.attributesOfItemAtPath(resolved);
    if (!attributes)
        return std::string(unreadableReason);
    const auto named
        = [&](const auto& list) { return among(extensionOf(path), list) || among(extensionOf(resolved), list); };
    switch (attributes->type) {
    case platform::FileType::Directory:
        if (named(installingExtensions))
            return std::string(installsReason);
        if (runsWhatItOpens(bundleIdentifier) && named(scriptExtensions))
            return std::string(runsReason);
        return std::nullopt;
    case platform::FileType::Regular:
        if (named(installingExtensions))
            return std::string(installsReason);
        if (runsWhatItOpens(bundleIdentifier)
            && ((attributes->posixPermissions & 0111) != 0 || named(scriptExtensions)))
            return std::string(runsReason);
        return std::nullopt;
    case platform::FileType::SymbolicLink: // a link that does not resolve
        return std::string(unreadableReason);
    case platform::FileType::Other: // devices, sockets, pipes
        return std::string(notAFileReason);
    }
    return std::string(notAFileReason);
}

} // namespace kavelo::Restore
