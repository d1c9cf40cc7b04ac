/*
 * Keeps an in-memory file system for tests. Files are a map from path to bytes, directories are a
 * set of path strings, and each file's inode, times and age live in side maps keyed by the same
 * path. Each changing operation first runs check: the crash state, then a one-shot before-hook,
 * then the failure rules. It then tests its arguments the way a real file system would, applies
 * the change, and calls changed, which logs it and counts down towards a simulated crash. put,
 * contents and fileNames go around all of this.
 */
#include "support/FakeFileSystem.h"

#include "base/Error.h"

#include <algorithm>

namespace kavelo::testing {

namespace {

// Hooks, failure rules, error messages and the log all match on this last component only, so equal
// names in different folders are treated alike.
std::string nameOf(const FileSystem::Path& path)
{
    return path.filename().string();
}

[[noreturn]] void fail(int errnoValue, const FileSystem::Path& path)
{
    // The message names only the file, never its folder.
    throw Error::fileSystem(errnoValue, "Could not access \u201C" + nameOf(path) + "\u201D");
}

} // namespace

void FakeFileSystem::check(Op op, const Path& path) const
{
    if (m_crashed)
        throw SimulatedCrash {};
    // The hook is moved out and erased before it runs, so a hook that repeats the same step on the
    // same name does not fire again.
    if (const auto hook = m_before.find({ op, nameOf(path) }); hook != m_before.end()) {
        const auto then = std::move(hook->second);
        m_before.erase(hook);
        then();
    }
    // Only the first matching rule with uses left throws. Negative `times` never reaches zero, so
    // that rule always fails. With times 2, two calls fail, and after that the rule is skipped.
    for (auto& rule : m_rules) {
        if (rule.op == op && rule.times != 0 && rule.match(nameOf(path))) {
            if (rule.times > 0)
                --rule.times;
            fail(rule.errnoValue, path);
        }
    }
}

void FakeFileSystem::changed(std::string entry)
{
    m_log.push_back(std::move(entry));
    // With crashAfter(2), the second successful change brings the count to zero. That change still
    // stands and is logged; only the calls after it throw.
    if (m_changesBeforeCrash && --*m_changesBeforeCrash == 0)
        m_crashed = true;
}

bool FakeFileSystem::parentExists(const Path& path) const
{
    // The parent of a root path is the root itself, which createDirectories and put add to the
    // set.
    return m_directories.contains(path.parent_path().string());
}

std::vector<std::string> FakeFileSystem::list(const Path& directory) const
{
    check(Op::list, directory);
    if (!m_directories.contains(directory.string()))
        fail(ENOENT, directory);
    std::vector<std::string> names;
    for (const auto& [path, bytes] : m_files) {
        if (Path(path).parent_path() == directory)
            names.push_back(nameOf(path));
    }
    for (const auto& path : m_directories) {
        // The second test drops the root, whose parent_path equals itself, so listing "/" does not
        // name itself.
        if (Path(path).parent_path() == directory && Path(path) != directory)
            names.push_back(nameOf(path));
    }
    // No particular order: give them backwards so nothing relies on the listing's order.
    std::reverse(names.begin(), names.end());
    return names;
}

bool FakeFileSystem::exists(const Path& path) const
{
    if (m_crashed)
        throw SimulatedCrash {};
    return m_files.contains(path.string()) || m_directories.contains(path.string());
}

bool FakeFileSystem::isDirectory(const Path& path) const
{
    if (m_crashed)
        throw SimulatedCrash {};
    return m_directories.contains(path.string());
}

void FakeFileSystem::createDirectories(const Path& directory)
{
    check(Op::createDirectories, directory);
    bool created = false;
    // Walks from the deepest level up to just below the root. A file anywhere on the way ends the
    // walk with ENOTDIR.
    for (Path path = directory; !path.empty() && path != path.root_path(); path = path.parent_path()) {
        if (m_files.contains(path.string()))
            fail(ENOTDIR, path);
        created |= m_directories.insert(path.string()).second;
    }
    // The root is added so that top-level entries pass parentExists. The step is logged only when
    // some level was new: "/a/b" with "/a" present logs "mkdir b", and a second call logs nothing.
    m_directories.insert(directory.root_path().string());
    if (created)
        changed("mkdir " + nameOf(directory));
}

std::string FakeFileSystem::readAll(const Path& file) const
{
    // Counted before check, so failed and crashed reads are counted too.
    ++m_reads[file.string()];
    check(Op::readAll, file);
    if (m_directories.contains(file.string()))
        fail(EISDIR, file);
    const auto found = m_files.find(file.string());
    if (found == m_files.end())
        fail(ENOENT, file);
    if (found->second.size() > m_largestFile)
        fail(EFBIG, file);
    // The bytes are copied before the hook runs, so whatever the hook writes to this file does not
    // change what this read returns.
    std::string bytes = found->second;
    if (const auto hook = m_afterRead.find(file.filename().string()); hook != m_afterRead.end()) {
        const auto then = std::move(hook->second);
        m_afterRead.erase(hook);
        then();
    }
    return bytes;
}

void FakeFileSystem::afterNextRead(std::string fileName, std::function<void()> then)
{
    m_afterRead[std::move(fileName)] = std::move(then);
}

void FakeFileSystem::beforeNext(Op op, std::string fileName, std::function<void()> then)
{
    m_before[{ op, std::move(fileName) }] = std::move(then);
}

void FakeFileSystem::writeAtomically(const Path& file, std::string_view bytes)
{
    check(Op::writeAtomically, file);
    if (!parentExists(file))
        fail(ENOENT, file);
    if (m_directories.contains(file.string()))
        fail(EISDIR, file);
    // An atomic write replaces the whole file. It also makes the file new: its age is dropped and
    // it gets a fresh inode and times.
    m_files[file.string()] = std::string(bytes);
    m_ages.erase(file.string());
    made(file);
    changed("write " + nameOf(file));
}

FakeFileSystem::Files::iterator FakeFileSystem::sourceOfTransfer(const Path& from, const Path& to)
{
    // Only a file can be a source. The destination must be absent, so an existing folder there
    // also gives EEXIST.
    const auto found = m_files.find(from.string());
    if (found == m_files.end())
        fail(ENOENT, from);
    if (exists(to))
        fail(EEXIST, to);
    if (!parentExists(to))
        fail(ENOENT, to);
    return found;
}

void FakeFileSystem::relocate(Files::iterator file, const Path& to)
{
    // The bytes are taken out before the erase, since `file` is invalid after it. Age and identity
    // follow the file, and a destination without a carried age counts as new.
    std::string bytes = std::move(file->second);
    const auto age = m_ages.find(file->first);
    if (age != m_ages.end()) {
        m_ages[to.string()] = age->second;
        m_ages.erase(age);
    } else {
        m_ages.erase(to.string());
    }
    const auto identity = m_identities.find(file->first);
    if (identity != m_identities.end()) {
        m_identities[to.string()] = identity->second;
        m_identities.erase(identity);
    }
    m_files.erase(file);
    m_files[to.string()] = std::move(bytes);
}

void FakeFileSystem::copy(const Path& from, const Path& to)
{
    // Hooks and failure rules see the destination, not the source.
    check(Op::copy, to);
    const auto found = sourceOfTransfer(from, to);
    m_files[to.string()] = found->second;
    m_ages.erase(to.string());
    made(to);
    changed("copy " + nameOf(from) + " -> " + nameOf(to));
}

void FakeFileSystem::link(const Path& from, const Path& to)
{
    check(Op::link, to);
    const auto found = sourceOfTransfer(from, to);
    m_files[to.string()] = found->second;
    if (const auto age = m_ages.find(from.string()); age != m_ages.end())
        m_ages[to.string()] = age->second;
    else
        m_ages.erase(to.string());
    // at() expects the source to have an identity. put, writes, copies and relocations all leave
    // one. Working on the reference gives the source the new change time as well, before it is
    // copied to `to`.
    Identity& identity = m_identities.at(from.string());
    identity.changedNs = ++m_tick;
    m_identities[to.string()] = identity;
    changed("link " + nameOf(from) + " -> " + nameOf(to));
}

void FakeFileSystem::move(const Path& from, const Path& to)
{
    check(Op::move, to);
    relocate(sourceOfTransfer(from, to), to);
    changed("move " + nameOf(from) + " -> " + nameOf(to));
}

void FakeFileSystem::replace(const Path& target, const Path& replacement)
{
    // Unlike move, the target may already exist and is overwritten, and its parent folder is not
    // checked.
    check(Op::replace, target);
    const auto found = m_files.find(replacement.string());
    if (found == m_files.end())
        fail(ENOENT, replacement);
    if (m_directories.contains(target.string()))
        fail(EISDIR, target);
    relocate(found, target);
    changed("replace " + nameOf(target) + " <- " + nameOf(replacement));
}

void FakeFileSystem::remove(const Path& path)
{
    check(Op::remove, path);
    // Only files are removed here; a folder gives EISDIR, and a missing path gives ENOENT.
    if (m_files.erase(path.string()) == 0)
        fail(m_directories.contains(path.string()) ? EISDIR : ENOENT, path);
    m_identities.erase(path.string());
    changed("remove " + nameOf(path));
}

std::optional<std::chrono::seconds> FakeFileSystem::age(const Path& path) const
{
    if (m_crashed)
        throw SimulatedCrash {};
    if (!m_files.contains(path.string()))
        return std::nullopt;
    const auto found = m_ages.find(path.string());
    // A file without an age entry counts as just made.
    return found != m_ages.end() ? found->second : std::chrono::seconds(0);
}

void FakeFileSystem::removeRecursively(const Path& path)
{
    check(Op::removeRecursively, path);
    // The trailing slash keeps "/a/b" from also taking "/a/bc". A missing path is no error, and
    // the step is logged only when something was removed.
    const std::string prefix = path.string() + "/";
    const auto inside = [&](const std::string& p) { return p == path.string() || p.starts_with(prefix); };
    const auto before = m_files.size() + m_directories.size();
    std::erase_if(m_files, [&](const auto& entry) { return inside(entry.first); });
    std::erase_if(m_identities, [&](const auto& entry) { return inside(entry.first); });
    std::erase_if(m_directories, inside);
    if (m_files.size() + m_directories.size() != before)
        changed("remove-all " + nameOf(path));
}

void FakeFileSystem::removeDirectory(const Path& directory)
{
    check(Op::removeDirectory, directory);
    if (m_files.contains(directory.string()))
        fail(ENOTDIR, directory);
    // Removing a folder that is not there does nothing and is not logged.
    if (!m_directories.contains(directory.string()))
        return;
    const std::string prefix = directory.string() + "/";
    const auto inside = [&](const std::string& p) { return p.starts_with(prefix); };
    // Any file or folder under the prefix means the folder is not empty.
    if (std::any_of(m_files.begin(), m_files.end(), [&](const auto& entry) { return inside(entry.first); })
        || std::any_of(m_directories.begin(), m_directories.end(), inside))
        fail(ENOTEMPTY, directory);
    m_directories.erase(directory.string());
    changed("rmdir " + nameOf(directory));
}

void FakeFileSystem::failWhen(Op op, std::function<bool(const std::string&)> match, int errnoValue, int times)
{
    m_rules.push_back({ op, std::move(match), errnoValue, times });
}

void FakeFileSystem::failWhenNameEndsWith(Op op, std::string suffix, int errnoValue, int times)
{
    failWhen(
        op, [suffix](const std::string& name) { return name.ends_with(suffix); }, errnoValue, times);
}

void FakeFileSystem::clearFailures()
{
    m_rules.clear();
}

void FakeFileSystem::crashAfter(int count)
{
    m_changesBeforeCrash = count;
    // A count of zero or less crashes at once, before any further call.
    m_crashed = count <= 0;
}

void FakeFileSystem::restart()
{
    m_crashed = false;
    m_changesBeforeCrash.reset();
}

void FakeFileSystem::put(const Path& file, std::string bytes)
{
    // Stops at the root explicitly, because the root's parent_path is the root and the loop would
    // never end. A relative path stops when it becomes empty.
    for (Path path = file.parent_path(); !path.empty(); path = path.parent_path()) {
        m_directories.insert(path.string());
        if (path == path.root_path())
            break;
    }
    m_files[file.string()] = std::move(bytes);
    m_ages.erase(file.string());
    made(file);
}

void FakeFileSystem::made(const Path& file)
{
    ++m_tick;
    // Inodes count up from 1. Both times take the same new tick, so a file made later always has
    // larger times.
    m_identities[file.string()] = { ++m_lastInode, m_tick, m_tick };
}

std::optional<FileIdentity> FakeFileSystem::identify(const Path& path) const
{
    if (m_crashed)
        throw SimulatedCrash {};
    // A folder reports a fixed identity with inode 0 and counts as settled.
    if (m_directories.contains(path.string()))
        return FileIdentity {
            .device = 1, .inode = 0, .size = 0, .modifiedNs = 0, .changedNs = 0, .recent = false, .settled = true
        };
    const auto file = m_files.find(path.string());
    if (file == m_files.end())
        return std::nullopt;
    // at() relies on every stored file having an identity, as made and relocate keep it.
    const auto identity = m_identities.at(path.string());
    const auto age = m_ages.find(path.string());
    return FileIdentity { .device = 1,
        .inode = identity.inode,
        .size = file->second.size(),
        .modifiedNs = identity.modifiedNs,
        .changedNs = identity.changedNs,
        .recent = false,
        .settled = age != m_ages.end() && age->second >= FileIdentity::settleTime };
}

void FakeFileSystem::setIdentity(const Path& file, std::uint64_t inode, std::int64_t modifiedNs)
{
    // The file must already have an identity, or at() throws. Only the change time comes from the
    // clock.
    m_identities.at(file.string()) = { inode, modifiedNs, ++m_tick };
}

int FakeFileSystem::reads(const Path& file) const
{
    const auto found = m_reads.find(file.string());
    return found != m_reads.end() ? found->second : 0;
}

int FakeFileSystem::totalReads() const
{
    int total = 0;
    for (const auto& [file, count] : m_reads)
        total += count;
    return total;
}

std::optional<std::string> FakeFileSystem::contents(const Path& file) const
{
    const auto found = m_files.find(file.string());
    if (found == m_files.end())
        return std::nullopt;
    return found->second;
}

std::vector<std::string> FakeFileSystem::fileNames(const Path& directory) const
{
    std::vector<std::string> names;
    // The map is ordered by full path, and names under one parent sort in that same order.
    for (const auto& [path, bytes] : m_files) {
        if (Path(path).parent_path() == directory)
            names.push_back(nameOf(path));
    }
    return names;
}

} // namespace kavelo::testing
