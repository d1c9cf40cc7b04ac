#include "engine/store/Temporaries.h"

#include "base/Error.h"
#include "base/Uuid.h"

#include <mutex>
#include <set>

namespace kavelo::Temporaries {

namespace {

struct Registry {
    std::mutex mutex;
    std::multiset<FileSystem::Path> paths;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

constexpr std::size_t uuidLength = 36;

} // namespace

bool isTemporaryName(std::string_view name)
{
    if (!name.starts_with('.'))
        return false;
    if (name.ends_with(".next"))
        name.remove_suffix(5);
    else if (name.ends_with(".tmp"))
        name.remove_suffix(4);
    else
        return false;
    // ".", at least one character of the target's name, ".", the UUID.
    if (name.size() < uuidLength + 3 || name[name.size() - uuidLength - 1] != '.')
        return false;
    return Uuid::parse(name.substr(name.size() - uuidLength)).has_value();
}

bool isWriteTemporaryName(std::string_view name)
{
    constexpr std::string_view prefix = ".kavelo.";
    constexpr std::string_view suffix = ".tmp";
    if (name.size() != prefix.size() + uuidLength + suffix.size() || !name.starts_with(prefix)
        || !name.ends_with(suffix))
        return false;
    return Uuid::parse(name.substr(prefix.size(), uuidLength)).has_value();
}

FileSystem::Path pathBeside(const FileSystem::Path& file)
{
    return file.parent_path() / (".kavelo." + Uuid::random().toString() + ".tmp");
}

InUse::InUse(FileSystem::Path path)
    : m_path(std::move(path))
{
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    r.paths.insert(m_path);
}

InUse::~InUse()
{
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    if (const auto it = r.paths.find(m_path); it != r.paths.end())
        r.paths.erase(it);
}

bool isInUse(const FileSystem::Path& path)
{
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    return r.paths.contains(path);
}

namespace {

// Removes the temporaries among `names` (the folder's entries) that `isCandidate` names: regular
// files at least `minimumAge` old (age() answers for a regular file only, never a link, a folder or
// a pipe) that no write of this process uses. A file that cannot be removed stays.
void removeUnused(FileSystem& fileSystem, const FileSystem::Path& folder, const std::vector<std::string>& names,
    bool (*isCandidate)(std::string_view), std::chrono::seconds minimumAge)
{
    for (const auto& name : names) {
        if (!isCandidate(name))
            continue;
        const FileSystem::Path path = folder / name;
        const auto age = fileSystem.age(path);
        if (!age || *age < minimumAge || isInUse(path))
            continue;
        try {
            fileSystem.remove(path);
        } catch (const Error&) {
        }
    }
}

} // namespace

void removeStale(FileSystem& fileSystem, const FileSystem::Path& folder, const std::vector<std::string>& names)
{
    removeUnused(fileSystem, folder, names, isTemporaryName, staleAfter);
}

void removeLeftOver(FileSystem& fileSystem, const FileSystem::Path& folder)
{
    std::vector<std::string> names;
    try {
        names = fileSystem.list(folder);
    } catch (const Error&) {
        return;
    }
    removeUnused(fileSystem, folder, names, isWriteTemporaryName, std::chrono::seconds::zero());
}

} // namespace kavelo::Temporaries
