#include "engine/store/WorkspaceStore.h"

#include "base/Error.h"
#include "base/ThreadHeap.h"
#include "base/Utf8.h"
#include "engine/store/Store.h"
#include "engine/store/Temporaries.h"
#include "engine/store/UnsupportedSchemaError.h"

#include <QString>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace kavelo {

namespace {

using Path = WorkspaceStore::Path;

std::string canonicalName(const Uuid& id)
{
    return id.toLowerString() + ".json";
}

Path withBackupExtension(const Path& file)
{
    Path backup = file;
    backup += ".bak";
    return backup;
}

// Whether a name in the folder has `extension` as its file name's extension: ending in it after
// a first character (as std::filesystem reads it: ".json" alone is a hidden name, no extension).
bool hasExtension(std::string_view name, std::string_view extension)
{
    return name.size() > extension.size() && name.ends_with(extension);
}

// A "*.json" name, but for an editor's lock beside a file being edited (Emacs puts ".#<name>"
// there, a link to no file): no workspace is ever read from one, nor reported.
bool isCandidateName(std::string_view name)
{
    return hasExtension(name, ".json") && !name.starts_with(".#");
}

// "X.json.bak" gives "X.json"; anything else gives none.
std::optional<std::string_view> backedUpName(std::string_view name)
{
    if (!hasExtension(name, ".bak"))
        return std::nullopt;
    const std::string_view stem = name.substr(0, name.size() - 4);
    if (!isCandidateName(stem))
        return std::nullopt;
    return stem;
}

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char upperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether a file's bytes can hold the identifier `id`: they contain its text in any case, or a
// "\u" escape, the one way a JSON string can spell it otherwise. A quick test that lets the
// resolution of one identifier skip decoding the other files; it never rules out a file that
// holds the identifier.
bool mayHold(std::string_view bytes, const Uuid& id)
{
    if (bytes.find("\\u") != std::string_view::npos)
        return true;
    const std::string text = id.toLowerString();
    const std::size_t length = text.size();
    if (bytes.size() < length)
        return false;
    // Compared from the end of each place it could stand (Horspool's search, blind to case): the
    // byte under its last character says how far on the next place can be, up to its length.
    // Every file of a large folder is searched when one workspace is deleted.
    std::array<std::size_t, 256> skip {};
    skip.fill(length);
    for (std::size_t i = 0; i + 1 < length; ++i) {
        skip[static_cast<unsigned char>(text[i])] = length - 1 - i;
        skip[static_cast<unsigned char>(upperAscii(text[i]))] = length - 1 - i;
    }
    for (std::size_t at = 0; at + length <= bytes.size();) {
        const char last = bytes[at + length - 1];
        if (lowerAscii(last) == text[length - 1]) {
            std::size_t i = 0;
            while (i + 1 < length && lowerAscii(bytes[at + i]) == text[i])
                ++i;
            if (i + 1 == length)
                return true;
        }
        at += skip[static_cast<unsigned char>(last)];
    }
    return false;
}

bool equalIgnoringCase(const std::string& a, std::string_view b)
{
    return QString::compare(QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size())),
               QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())), Qt::CaseInsensitive)
        == 0;
}

// The outcome of reading one file.
struct Read {
    std::optional<Workspace> workspace;
    std::optional<Error> error; // when there is no workspace
    bool newerSchema = false; // the file was written by a newer build
};

Error outOfMemory(const Path& file)
{
    return Error(Error::Domain::Posix, ENOMEM,
        "Could not read \u201C" + Utf8::repaired(file.filename().string()) + "\u201D: not enough memory.");
}

Read decodeBytes(std::string_view bytes, const Path& file)
{
    try {
        return { Store::decode(bytes), std::nullopt, false };
    } catch (const UnsupportedSchemaError& error) {
        return { std::nullopt, error, error.isNewer() };
    } catch (const Error& error) {
        return { std::nullopt, error, false };
    } catch (const std::bad_alloc&) {
        return { std::nullopt, outOfMemory(file), false };
    }
}

// The file's bytes in this thread's read buffer, reused from file to file: each caller decodes
// them before it reads another file.
// The thread's read buffer, which every read of the store's shares.
ReadBuffer& readBuffer()
{
    thread_local ReadBuffer buffer;
    return buffer;
}

std::optional<std::string_view> readBytes(const FileSystem& fileSystem, const Path& file, std::optional<Error>* error)
{
    try {
        return fileSystem.readInto(file, readBuffer());
    } catch (const Error& failure) {
        if (error)
            *error = failure;
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        if (error)
            *error = outOfMemory(file);
        return std::nullopt;
    }
}

// readBytes of the entry `name` of `directory`, with in `before` the identity of the file before
// the read: `entry`'s when it was `identified` there already, else the read's own (then noted in
// `entry` too).
std::optional<std::string_view> readIdentifying(const FileSystem& fileSystem, const Path& directory,
    const std::string& name, WorkspaceScanFiles::File* entry, bool identified, std::optional<FileIdentity>& before,
    std::optional<Error>& error)
{
    if (entry && identified) {
        before = entry->file;
        return readBytes(fileSystem, directory / name, &error);
    }
    std::optional<std::string_view> bytes;
    try {
        bytes = fileSystem.readIdentifiedIn(directory, name, readBuffer(), before);
    } catch (const Error& failure) {
        error = failure;
    } catch (const std::bad_alloc&) {
        error = outOfMemory(directory / name);
    }
    if (entry)
        entry->file = before;
    return bytes;
}

bool isMissing(const std::optional<Error>& error)
{
    return error && error->is(Error::Domain::Posix, ENOENT);
}

// Whether `backup` holds a workspace, or one written by a newer build. A scan reads a backup
// whose file is missing as that file, so such a backup takes its file's name: moving another copy
// onto that name would hide the backup's version, and let the next save replace it.
bool holdsAWorkspace(const FileSystem& fileSystem, const Path& backup)
{
    if (!fileSystem.exists(backup))
        return false;
    const auto bytes = readBytes(fileSystem, backup, nullptr);
    if (!bytes)
        return false;
    const Read read = decodeBytes(*bytes, backup);
    return read.workspace || read.newerSchema;
}

// The write lock of the folder at `directory`, shared by every store of this process made for it
// (the same absolute, normal path) while one of them lives.
std::shared_ptr<std::recursive_mutex> writeLockOf(const Path& directory)
{
    static std::mutex mutex;
    static std::map<std::string, std::weak_ptr<std::recursive_mutex>> locks;
    std::error_code error;
    Path absolute = std::filesystem::absolute(directory, error);
    if (error)
        absolute = directory;
    const std::string key = absolute.lexically_normal().string();

    const std::lock_guard guard(mutex);
    if (const auto it = locks.find(key); it != locks.end()) {
        if (auto lock = it->second.lock())
            return lock;
    }
    // Forget the folders no store is made for any more.
    std::erase_if(locks, [](const auto& entry) { return entry.second.expired(); });
    auto lock = std::make_shared<std::recursive_mutex>();
    locks[key] = lock;
    return lock;
}

void removeQuietly(FileSystem& fileSystem, const Path& file)
{
    try {
        if (fileSystem.exists(file))
            fileSystem.remove(file);
    } catch (const Error&) {
    }
}

// The workspace's name for a message.
std::string quotedName(const Workspace& workspace)
{
    return "\u201C" + Utf8::repaired(workspace.name) + "\u201D";
}

// A write's failure told in the workspace's name: the files a save writes (temporaries, the
// identifier's file) are names the person never saw.
Error savingFailure(const Error& error, const Workspace& workspace)
{
    if (error.domain() != Error::Domain::Posix)
        return error;
    return Error::fileSystem(error.code(), "Could not save " + quotedName(workspace));
}

// What tells two versions of a file's bytes apart.
std::uint64_t hashOf(std::string_view bytes)
{
    return std::hash<std::string_view> {}(bytes);
}

// A save over a version (see WorkspaceStore::update) that found another in its place: nothing was
// written, and the update reads the workspace again.
class ChangedSinceRead : public Error {
public:
    explicit ChangedSinceRead(const Workspace& workspace)
        : Error(Error::Domain::Posix, EBUSY,
            "Could not save " + quotedName(workspace) + ": another program changed its file since it was read.")
    {
    }
};

// A deletion that found a file it read written since: it removes nothing more.
struct ChangedBeforeRemoval { };

// Throws a ChangedSinceRead unless the file `name` holds `bytes` (none: missing) as it did when
// `version` was read.
void requireVersion(const std::map<std::string, std::optional<std::uint64_t>>& version, const std::string& name,
    std::optional<std::string_view> bytes, const Workspace& workspace)
{
    const auto found = version.find(name);
    if (found == version.end())
        throw ChangedSinceRead(workspace);
    const std::optional<std::uint64_t>& then = found->second;
    const bool same = bytes ? then && *then == hashOf(*bytes) : !then;
    if (!same)
        throw ChangedSinceRead(workspace);
}

// `sentence`, then, when a scan before read `last` from the file, that it is left out until the
// file can be read: the file's name alone does not tell the person which workspace went.
std::string namingLeftOut(std::string sentence, const Workspace* last)
{
    if (!last)
        return sentence;
    if (!sentence.empty() && sentence.back() != '.')
        sentence += '.';
    return sentence + " It held " + last->name + ", which is left out until the file can be read.";
}

// Removes `file` when it exists; a failure is thrown.
void removeIfPresent(FileSystem& fileSystem, const Path& file)
{
    if (fileSystem.exists(file))
        fileSystem.remove(file);
}

} // namespace

namespace {

// A record a pass made (never shared yet, so it may be moved out), or one a previous scan made.
using Record = std::shared_ptr<const Workspace>;

Record recordOf(Workspace workspace)
{
    return std::make_shared<Workspace>(std::move(workspace));
}

// The record as a value: moved out when nothing else holds it. Every record is made as a
// non-const Workspace (recordOf), so moving out of the only reference is sound.
Workspace valueOf(Record record)
{
    if (record.use_count() == 1)
        return std::move(const_cast<Workspace&>(*record));
    return *record;
}

// Whether two identities are one version of one file, whatever its status change time (which a
// second name for the file changes).
bool sameVersion(const FileIdentity& a, const FileIdentity& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modifiedNs == b.modifiedNs;
}

// Whether a previous reading's identity still stands for the same bytes.
bool unchanged(const std::optional<FileIdentity>& before, const std::optional<FileIdentity>& now)
{
    return before == now && !(before && before->recent);
}

} // namespace

// One workspace as a pass has settled it so far.
struct WorkspaceStore::Found {
    Record workspace;
    bool inIdentifierFile; // read from (or moved to) the file bearing its identifier's name
};

// A workspace as read from one candidate's file, or from its backup. For a copy from the backup,
// `damaged` is the identity of the file whose bytes did not decode (none when there was no file):
// a repair replaces that version and no other.
struct WorkspaceStore::Copy {
    Record workspace;
    bool fromBackup = false;
    std::optional<FileIdentity> damaged;
};

struct WorkspaceStore::Pass {
    std::vector<Found> found; // in the order first found
    std::unordered_map<Uuid, std::size_t> index; // identifier -> position in `found`
    std::vector<WorkspaceLoadIssue> issues;
    std::size_t filesRead = 0; // names read (not taken from a previous scan)
    std::set<std::string> standIns; // names a lone backup stands for (no file was listed there)
    bool settling = false; // a file was left because it was still being written
    // Scan only: why the folder, which exists, could not be listed.
    std::optional<Error> unlisted;
    // Resolution only: every file (a candidate location) whose copy holds the wanted identifier,
    // and why the identifier's own file could not be read.
    std::vector<Path> files;
    std::optional<Error> ownFileError;
    bool ownFileHoldsAnother = false; // the identifier's own file (or its backup) holds another workspace
    // Resolution only, for an update: the version of each file read the workspace from.
    Version* version = nullptr;
    // The form a scan keeps of each record it reads (none: the whole record); off while a repair
    // reads the record it writes.
    const Keep* keep = nullptr;
    // Reads a file's bytes straight into that form (none: decoded whole, then kept); off with `keep`.
    const ReadKept* readKept = nullptr;

    Record kept(Workspace workspace) const
    {
        return keep && *keep ? (*keep)(std::move(workspace)) : recordOf(std::move(workspace));
    }
    // The kept form read straight from a file's bytes, when there are bytes, the pass keeps a form
    // and can read it so.
    Record keptStraight(const std::optional<std::string_view>& bytes) const
    {
        if (!bytes || !keep || !*keep || !readKept || !*readKept)
            return nullptr;
        return (*readKept)(*bytes);
    }
};

// One name's reading made ahead of the pass (see readAhead): what it gave, the issues, counts and
// file readings it noted, or what it threw.
struct WorkspaceStore::Reading {
    std::optional<Copy> copy;
    Pass pass;
    WorkspaceScanFiles record;
    std::exception_ptr failure;
};

namespace {

// A folder with fewer names is read on the pass's own thread: threads would cost more than they
// save.
constexpr std::size_t readAheadFrom = 64;
// The threads that read ahead, the pass's own included: enough to keep the disk's cache and the
// decoding busy, few enough to leave the interface its cores while the library loads.
constexpr unsigned readingThreads = 4;

// How many threads read `count` files of `fileSystem` (this one included): one for a few files, or
// where the file system cannot be read from several threads at once.
unsigned readingThreadsFor(const FileSystem& fileSystem, std::size_t count)
{
    const unsigned threads = std::min(readingThreads, std::max(1U, std::thread::hardware_concurrency()));
    return fileSystem.readsConcurrently() && count >= readAheadFrom ? threads : 1;
}

// Calls `each` with every index below `count`, once, on this thread and on up to `threads` - 1
// more, until each has returned.
void forEachOnThreads(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& each)
{
    std::atomic<std::size_t> next { 0 };
    const std::function<void()> work = [&] {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1))
            each(i);
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads > 1 ? threads - 1 : 0);
    for (unsigned i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back([&work] { runOffMainHeap(work); });
        } catch (const std::system_error&) {
            break; // the threads started, and this one, do the rest
        }
    }
    work();
    for (auto& helper : helpers)
        helper.join();
}

} // namespace

std::vector<WorkspaceStore::Reading> WorkspaceStore::readAhead(
    const std::vector<std::string>& names, const Pass& pass, const WorkspaceScanFiles* previous, bool remembered) const
{
    const unsigned threads = readingThreadsFor(*m_fileSystem, names.size());
    if (threads < 2)
        return {};
    std::vector<Reading> readings(names.size());
    forEachOnThreads(names.size(), threads, [&](std::size_t i) {
        Reading& reading = readings[i];
        reading.pass.keep = pass.keep;
        reading.pass.readKept = pass.readKept;
        if (pass.standIns.contains(names[i]))
            reading.pass.standIns.insert(names[i]);
        try {
            reading.copy = remembered ? readRemembered(names[i], reading.pass, previous, reading.record)
                                      : readForScan(names[i], reading.pass);
        } catch (...) {
            reading.failure = std::current_exception();
        }
    });
    return readings;
}

std::vector<char> WorkspaceStore::passedOver(
    const std::vector<std::string>& names, const Uuid& wanted, const WorkspaceScanFiles* known) const
{
    const unsigned threads = readingThreadsFor(*m_fileSystem, names.size());
    const bool ahead = threads >= 2;
    if (!known && !ahead)
        return {};
    const std::string ownName = canonicalName(wanted);
    const auto passes = [&](const std::string& name) {
        if (name == ownName)
            return false;
        if (known) {
            if (const auto found = known->files.find(name); found != known->files.end()) {
                const WorkspaceScanFiles::File& file = found->second;
                // Unchanged, it holds what it held then: a copy (which the pass reads), or none. A
                // workspace read from the backup says nothing of the file, which gave none.
                if (!file.readAgain && unchanged(file.file, m_fileSystem->identifyIn(m_directory, name)))
                    return !(file.workspace && !file.fromBackup && file.workspace->id() == wanted);
            }
        }
        if (!ahead)
            return false;
        // As readForResolution: a file that cannot be read, or whose bytes cannot hold the
        // identifier, gives no copy.
        const auto bytes = readBytes(*m_fileSystem, m_directory / name, nullptr);
        return !bytes || !mayHold(*bytes, wanted);
    };
    std::vector<char> passed(names.size(), 0);
    // On any failure the name is not passed over: the pass reads it.
    const auto look = [&](std::size_t i) noexcept {
        try {
            passed[i] = passes(names[i]) ? 1 : 0;
        } catch (...) {
            passed[i] = 0;
        }
    };
    forEachOnThreads(names.size(), threads, look);
    return passed;
}

WorkspaceStore::WorkspaceStore(Path directory, FileSystem& fileSystem)
    : m_directory(std::move(directory))
    , m_fileSystem(&fileSystem)
    , m_writing(writeLockOf(m_directory))
{
}

std::unique_lock<std::recursive_mutex> WorkspaceStore::lockForWriting() const
{
    return std::unique_lock(*m_writing);
}

WorkspaceStore::Path WorkspaceStore::url(const Uuid& id) const
{
    return m_directory / canonicalName(id);
}

WorkspaceStore::Path WorkspaceStore::backupURL(const Uuid& id) const
{
    return withBackupExtension(url(id));
}

WorkspaceStore::Path WorkspaceStore::temporaryURL(const Uuid& id) const
{
    return m_directory / ("." + id.toLowerString() + "." + Uuid::random().toString() + ".next");
}

std::vector<std::string> WorkspaceStore::candidateNames(
    const std::optional<Uuid>& wanted, std::set<std::string>* standIns, std::optional<Error>* unlisted) const
{
    std::vector<std::string> names;
    std::vector<bool> present; // whether the listing saw the name's file itself (see below)
    try {
        names = m_fileSystem->listNotingPresent(m_directory, present);
    } catch (const Error& error) {
        if (!wanted) {
            if (unlisted && !isMissing(error))
                *unlisted = error;
            return {};
        }
        // A folder that cannot be listed may still let its files be read.
        names = { canonicalName(*wanted) };
        present.clear();
    }

    // A scan also clears what stopped saves left behind.
    if (!wanted) {
        const auto writing = lockForWriting();
        Temporaries::removeStale(*m_fileSystem, m_directory, names);
    }

    // Sorted once all are in (a sorted set would make a node for each of a large folder's names).
    std::vector<std::string> candidates;
    candidates.reserve(names.size());
    // The candidates the listing saw as a regular file or a folder: a backup beside one of them
    // stands for nothing, and its file is not looked up again (one look-up a backup, half the
    // files of a folder where every other workspace was saved twice).
    std::unordered_set<std::string_view> seen;
    seen.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!isCandidateName(names[i]))
            continue;
        candidates.push_back(names[i]);
        if (i < present.size() && present[i])
            seen.insert(names[i]);
    }
    for (const auto& name : names) {
        // A backup whose file is missing stands for that file.
        if (const auto backedUp = backedUpName(name);
            backedUp && !seen.contains(*backedUp) && !m_fileSystem->exists(m_directory / *backedUp)) {
            candidates.emplace_back(*backedUp);
            if (standIns)
                standIns->emplace(*backedUp);
        }
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    return candidates;
}

std::optional<WorkspaceStore::Copy> WorkspaceStore::readForScan(const std::string& name, Pass& pass,
    WorkspaceScanFiles::File* entry, const Record& last, bool again, bool identified) const
{
    // The file's name in an issue (made only for one).
    const auto shown = [&name] { return Utf8::repaired(name); };
    // An issue's sentence, naming the workspace read from the file before.
    const auto leavingOut = [&last](std::string sentence) { return namingLeftOut(std::move(sentence), last.get()); };
    // Before the read: the file must be the same after it for its bytes to be taken as damaged.
    std::optional<FileIdentity> before;
    std::optional<Error> fileError;
    const std::optional<std::string_view> bytes
        = readIdentifying(*m_fileSystem, m_directory, name, entry, identified, before, fileError);
    if (fileError && FileSystem::isNotAFile(*fileError)) {
        // A folder, a pipe, a device or an outsized file under a workspace file's name is no
        // workspace file: it is reported (saying which, its backup not read) and left alone,
        // never replaced from a backup.
        pass.issues.push_back({ WorkspaceLoadIssue::Kind::unreadable, shown(), leavingOut(fileError->description()) });
        return std::nullopt;
    }
    if (fileError && !(isMissing(fileError) && pass.standIns.contains(name))) {
        // A file that could not be read (no permission, an I/O error, a link loop or to nothing,
        // gone since the folder was listed) may hold a newer version than its backup: it is
        // reported and left alone, and read again by the next scan.
        if (entry)
            entry->readAgain = true;
        pass.issues.push_back({ WorkspaceLoadIssue::Kind::unreadable, shown(),
            leavingOut(fileError->description() + ". The file was left as it is.") });
        return std::nullopt;
    }

    if (Record record = pass.keptStraight(bytes))
        return Copy { std::move(record), false, std::nullopt };
    const Path file = m_directory / name;
    Read primary = bytes ? decodeBytes(*bytes, file) : Read { std::nullopt, fileError, false };
    if (primary.workspace)
        return Copy { pass.kept(std::move(*primary.workspace)), false, std::nullopt };
    if (primary.newerSchema) {
        // Written by a newer build: never replaced from an older backup, never moved. The issue
        // names the file, as every unreadable one does: the version alone does not tell the person
        // which of the folder's files it is.
        pass.issues.push_back({ WorkspaceLoadIssue::Kind::unreadable, shown(),
            leavingOut("Could not read " + shown() + " or its backup. " + primary.error->description()) });
        return std::nullopt;
    }
    const Path backup = withBackupExtension(file);
    if (entry) {
        // Before the read: a backup changed while it is read is read again next time.
        entry->backupRead = true;
        entry->backup = m_fileSystem->identify(backup);
    }
    const auto backupBytes = readBytes(*m_fileSystem, backup, nullptr);
    Read fallback = backupBytes ? decodeBytes(*backupBytes, backup) : Read {};
    if (bytes && (fallback.workspace || last)) {
        // Bytes that do not decode are damage only when they are the whole file as it has stayed
        // for a while: a file changed during the read, or lately, is most likely being written
        // in place by another program. It is left alone and read again once it has settled, the
        // version read from it before (if any) standing for it meanwhile. (Without a backup or a
        // version before, nothing waits for it: it is reported at once.)
        const std::optional<FileIdentity> after = m_fileSystem->identify(file);
        if (after != before && again) {
            // Written during the read (a save of this process may have landed): read once more.
            if (entry) {
                entry->file = after;
                entry->backupRead = false;
                entry->backup.reset();
            }
            return readForScan(name, pass, entry, last, false, true);
        }
        if (!after || after != before || !after->settled) {
            if (entry)
                entry->readAgain = true;
            pass.settling = true;
            if (last) {
                pass.issues.push_back({ WorkspaceLoadIssue::Kind::unreadable, shown(),
                    "Could not read " + shown() + " while another program changes it; " + last->name
                        + " is shown as it was until the file settles and is read again." });
                return Copy { last, false, std::nullopt };
            }
            pass.issues.push_back({ WorkspaceLoadIssue::Kind::unreadable, shown(),
                "Could not read " + shown()
                    + " while another program changes it; it will be read again once it "
                      "settles." });
            return std::nullopt;
        }
    }
    if (!fallback.workspace) {
        // Why: the file's own failure (its backup holds only an older version), or the backup's
        // when it stands for a missing file.
        const std::optional<Error>& why = bytes || !fallback.error ? primary.error : fallback.error;
        pass.issues.push_back({ WorkspaceLoadIssue::Kind::unreadable, shown(),
            leavingOut(
                "Could not read " + shown() + " or its backup." + (why ? " " + why->description() : std::string())) });
        return std::nullopt;
    }
    return Copy { pass.kept(std::move(*fallback.workspace)), true, bytes ? before : std::nullopt };
}

std::optional<WorkspaceStore::Copy> WorkspaceStore::readRemembered(
    const std::string& name, Pass& pass, const WorkspaceScanFiles* previous, WorkspaceScanFiles& record) const
{
    WorkspaceScanFiles::File entry;
    // Before the read: a file changed while it is read is read again next time. A name the
    // previous scan did not read is identified by its read.
    const WorkspaceScanFiles::File* known = nullptr;
    if (previous) {
        if (const auto found = previous->files.find(name); found != previous->files.end())
            known = &found->second;
    }
    if (known) {
        entry.file = m_fileSystem->identifyIn(m_directory, name);
        if (!known->readAgain && unchanged(known->file, entry.file)
            && (!known->backupRead || unchanged(known->backup, m_fileSystem->identifyIn(m_directory, name + ".bak")))) {
            pass.issues.insert(pass.issues.end(), known->issues.begin(), known->issues.end());
            auto& kept = record.files.emplace(name, *known).first->second;
            // Unchanged, with the names it has now (which an earlier run's readings may not tell).
            if (kept.file && entry.file)
                kept.file->links = entry.file->links;
            if (!known->workspace)
                return std::nullopt;
            return Copy { known->workspace, known->fromBackup, known->file };
        }
    }
    ++pass.filesRead;
    const std::size_t issuesBefore = pass.issues.size();
    // A file another program is writing is no reason to lose its workspace meanwhile: the version
    // the previous scan read from it stands for it until it has settled.
    const Record last = known && previous->shown ? known->workspace : Record();
    std::optional<Copy> copy = readForScan(name, pass, &entry, last, true, known != nullptr);
    entry.issues.assign(pass.issues.begin() + static_cast<std::ptrdiff_t>(issuesBefore), pass.issues.end());
    if (copy) {
        entry.workspace = copy->workspace;
        entry.fromBackup = copy->fromBackup;
    }
    record.files.emplace(name, std::move(entry));
    return copy;
}

// By identifier only the files themselves count, never a backup: a damaged file of the identifier
// fails the operation rather than let it act on an older version.
std::optional<WorkspaceStore::Copy> WorkspaceStore::readForResolution(
    const std::string& name, const Uuid& wanted, Pass& pass) const
{
    const Path file = m_directory / name;
    const bool isWantedOwnFile = name == canonicalName(wanted);
    std::optional<Error> fileError;
    const std::optional<std::string_view> bytes = readBytes(*m_fileSystem, file, &fileError);
    if (!bytes) {
        if (isWantedOwnFile && !isMissing(fileError))
            pass.ownFileError = fileError;
        return std::nullopt;
    }
    if (!isWantedOwnFile && !mayHold(*bytes, wanted))
        return std::nullopt;
    // The identifier's own file is the one a save replaces, whatever it holds.
    const std::uint64_t hash = hashOf(*bytes);
    if (pass.version && isWantedOwnFile)
        (*pass.version)[name] = hash;

    Read read = decodeBytes(*bytes, file);
    if (!read.workspace) {
        if (isWantedOwnFile) {
            pass.ownFileError = read.error;
            // Bytes that do not decode in a file changed lately are most likely another program's
            // write under way, not damage: the failure says so.
            const std::optional<FileIdentity> identity = m_fileSystem->identify(file);
            if (!read.newerSchema && (!identity || !identity->settled))
                pass.ownFileError = Error(Error::Domain::Posix, EBUSY, "another program is writing its file");
        }
        return std::nullopt;
    }
    if (read.workspace->id() != wanted) {
        pass.ownFileHoldsAnother |= isWantedOwnFile;
        return std::nullopt;
    }
    if (pass.version)
        (*pass.version)[name] = hash;
    return Copy { recordOf(std::move(*read.workspace)), false, std::nullopt };
}

std::optional<WorkspaceStore::Copy> WorkspaceStore::readAgainForRepair(const std::string& name, Pass& pass) const
{
    const Path file = m_directory / name;
    if (!m_fileSystem->exists(file) && !m_fileSystem->exists(withBackupExtension(file)))
        return std::nullopt; // deleted since the scan read it
    // The record a repair writes is the whole one.
    const Keep* keep = std::exchange(pass.keep, nullptr);
    std::optional<Copy> copy;
    try {
        copy = readForScan(name, pass);
    } catch (...) {
        pass.keep = keep;
        throw;
    }
    pass.keep = keep;
    return copy;
}

std::optional<WorkspaceStore::KeptDamaged> WorkspaceStore::keepDamaged(
    const Path& file, const FileIdentity& identity) const
{
    bool linking = true;
    for (int attempt = 1; attempt <= 100; ++attempt) {
        Path kept = file;
        kept += attempt == 1 ? std::string(".damaged") : "." + std::to_string(attempt) + ".damaged";
        if (m_fileSystem->exists(kept))
            continue;
        if (linking) {
            try {
                m_fileSystem->link(file, kept);
                // The second name is the version checked only when the file is still that version;
                // the link itself changed the file's status change time.
                const std::optional<FileIdentity> now = m_fileSystem->identify(file);
                if (now && sameVersion(*now, identity) && m_fileSystem->identify(kept) == now)
                    return KeptDamaged { kept, *now, true };
                removeQuietly(*m_fileSystem, kept);
                return std::nullopt;
            } catch (const Error& error) {
                if (error.is(Error::Domain::Posix, EEXIST))
                    continue;
                linking = false; // no second name here: a copy of the bytes instead
            }
        }
        try {
            m_fileSystem->copy(file, kept);
        } catch (const Error& error) {
            if (error.is(Error::Domain::Posix, EEXIST))
                continue;
            return std::nullopt;
        }
        // The copy holds the version checked only when the file is still that version.
        if (m_fileSystem->identify(file) == identity)
            return KeptDamaged { kept, identity, false };
        removeQuietly(*m_fileSystem, kept);
        return std::nullopt;
    }
    return std::nullopt;
}

void WorkspaceStore::repairFromBackup(const Path& file, const Copy& copy, Pass& pass) const
{
    const Workspace& workspace = *copy.workspace;
    const std::string shownName = Utf8::repaired(file.filename().string());
    const auto notRepaired = [&] {
        pass.issues.push_back({ WorkspaceLoadIssue::Kind::recoveredBackup, shownName,
            "Read " + workspace.name + " from its previous valid backup, but could not repair its file." });
    };
    // Only the version that was read and found damaged is replaced, once it is kept beside it; a
    // lone backup's file must still be missing. The file is kept aside only once the repair's
    // content is written: a second name changes the file's status change time, which a repair that
    // fails should leave as it was.
    if (m_fileSystem->identify(file) != copy.damaged) {
        notRepaired();
        return;
    }
    std::optional<KeptDamaged> kept;
    std::optional<FileIdentity> replaced = copy.damaged;
    const Path temporary = temporaryURL(workspace.id());
    const Temporaries::InUse temporaryInUse(temporary);
    try {
        m_fileSystem->writeAtomically(temporary, Store::encode(workspace));
        if (copy.damaged) {
            kept = keepDamaged(file, *copy.damaged);
            if (!kept)
                throw Error::fileSystem(EBUSY);
            replaced = kept->identity;
        }
        if (m_fileSystem->identify(file) != replaced)
            throw Error::fileSystem(EBUSY);
        if (copy.damaged)
            m_fileSystem->replace(file, temporary);
        else
            m_fileSystem->move(temporary, file); // fails when a file took the name meanwhile
    } catch (const Error&) {
        removeQuietly(*m_fileSystem, temporary);
        if (kept)
            removeQuietly(*m_fileSystem, kept->path); // the file itself is still there
        notRepaired();
        return;
    }
    std::string message = "Recovered " + workspace.name + " from its previous valid backup.";
    if (kept) {
        const std::string keptName = Utf8::repaired(kept->path.filename().string());
        message += kept->linked ? " The damaged file was kept as " + keptName
                + "; a program that was still writing it finishes its version there."
                                : " A copy of the damaged file was kept as " + keptName
                + "; this file system cannot keep the file itself, so what a program still writing it adds is not "
                  "in it.";
    }
    pass.issues.push_back({ WorkspaceLoadIssue::Kind::recoveredBackup, shownName, std::move(message) });
}

std::optional<WorkspaceStore::Copy> WorkspaceStore::unlessLeftBehind(
    const std::string& name, std::optional<Copy> copy, const Pass& pass)
{
    if (!copy || !pass.standIns.contains(name))
        return copy;
    const auto other = pass.index.find(copy->workspace->id());
    if (other != pass.index.end() && pass.found[other->second].workspace->updatedAt >= copy->workspace->updatedAt)
        return std::nullopt;
    return copy;
}

std::vector<std::string> WorkspaceStore::lastOf(std::vector<std::string> names, const std::set<std::string>& last)
{
    if (!last.empty())
        std::stable_partition(
            names.begin(), names.end(), [&](const std::string& name) { return !last.contains(name); });
    return names;
}

// Identity: the later update wins; on equal times the copy in the identifier's own file, else the
// one found first.
void WorkspaceStore::keep(Pass& pass, Record workspace, bool inIdentifierFile, const std::string& name)
{
    const Uuid id = workspace->id();
    const auto it = pass.index.find(id);
    if (it == pass.index.end()) {
        pass.index.emplace(id, pass.found.size());
        pass.found.push_back({ std::move(workspace), inIdentifierFile });
        return;
    }
    pass.issues.push_back({ WorkspaceLoadIssue::Kind::duplicateIdentity, Utf8::repaired(name),
        "Found duplicate files for workspace " + workspace->name + "." });
    Found& kept = pass.found[it->second];
    if (workspace->updatedAt > kept.workspace->updatedAt
        || (workspace->updatedAt == kept.workspace->updatedAt && inIdentifierFile && !kept.inIdentifierFile))
        kept = { std::move(workspace), inIdentifierFile };
}

std::optional<WorkspaceStore::Copy> WorkspaceStore::taken(Reading& reading, Pass& pass, WorkspaceScanFiles* record)
{
    if (reading.failure)
        std::rethrow_exception(reading.failure);
    pass.issues.insert(pass.issues.end(), std::make_move_iterator(reading.pass.issues.begin()),
        std::make_move_iterator(reading.pass.issues.end()));
    pass.filesRead += reading.pass.filesRead;
    pass.settling |= reading.pass.settling;
    if (record)
        record->files.merge(reading.record.files);
    return std::move(reading.copy);
}

// One pass over the folder that decides, per file, between primary, backup, legacy copy and
// duplicate in one place, so that scans and reads by identifier resolve a workspace alike.
WorkspaceStore::Pass WorkspaceStore::run(const std::optional<Uuid>& wanted, const WorkspaceScanFiles* previous,
    WorkspaceScanFiles* record, const Keep* kept, const ReadKept* readKept, Version* version) const
{
    const bool repair = !wanted;
    Pass pass;
    pass.keep = kept;
    pass.readKept = readKept;
    pass.version = version;
    std::set<std::string> movedHere; // names this pass moved a legacy file to
    std::vector<std::string> candidates = candidateNames(wanted, &pass.standIns, &pass.unlisted);
    // The locations only a lone backup stands for come last, once every file is known: a file
    // renamed or moved by hand leaves its backup behind, which must not bring back the version
    // before the file's last save beside it.
    const std::vector<std::string> names = lastOf(std::move(candidates), pass.standIns);
    // A scan of a large folder reads and decodes its files on a few threads first; the pass then
    // takes the readings in the names' order, exactly as it takes its own.
    std::vector<Reading> readings
        = wanted ? std::vector<Reading> {} : readAhead(names, pass, previous, record != nullptr);
    // A resolution passes over the files that cannot hold the identifier, looked through ahead.
    const std::vector<char> passed = wanted ? passedOver(names, *wanted, previous) : std::vector<char> {};
    if (record)
        record->files.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        // A lone backup's location that a move has filled since: what it holds now was read
        // already, under the name it was moved from.
        if (movedHere.contains(name) || (!passed.empty() && passed[i]))
            continue;
        std::optional<Copy> copy;
        if (!readings.empty()) {
            Reading reading = std::move(readings[i]);
            copy = taken(reading, pass, record);
        } else {
            copy = wanted ? readForResolution(name, *wanted, pass)
                : record  ? readRemembered(name, pass, previous, *record)
                          : readForScan(name, pass);
        }
        // A lone backup of a workspace that another file holds, as new or newer, brings nothing
        // back: it is left as it is, and its file is not written again.
        copy = unlessLeftBehind(name, std::move(copy), pass);
        if (copy && copy->fromBackup && repair) {
            // The repair's reason is checked again under the write lock just before it writes: a
            // save since the read has made the file good (it is listed as it is now), a deletion
            // has removed it (nothing comes back).
            const auto writing = lockForWriting();
            copy = readAgainForRepair(name, pass);
            if (copy && copy->fromBackup)
                repairFromBackup(m_directory / name, *copy, pass);
            if (copy && pass.keep && *pass.keep)
                copy->workspace = pass.kept(valueOf(std::move(copy->workspace)));
        }
        if (!copy)
            continue;
        if (wanted)
            pass.files.push_back(m_directory / name);

        // A file under another name moves to its identifier's name when that is free; from then
        // on the copy counts as being in its identifier's file.
        std::vector<WorkspaceLoadIssue> migrationIssues;
        const std::string ownName = canonicalName(copy->workspace->id());
        const bool moved = repair && name != ownName
            && migrateLegacyFileIfNeeded(m_directory / name, copy->workspace, migrationIssues, pass);
        if (moved)
            movedHere.insert(ownName);
        const bool inIdentifierFile = moved || name == ownName;
        keep(pass, std::move(copy->workspace), inIdentifierFile, name);
        pass.issues.insert(pass.issues.end(), migrationIssues.begin(), migrationIssues.end());
    }
    return pass;
}

bool WorkspaceStore::migrateLegacyFileIfNeeded(
    const Path& file, Record& workspace, std::vector<WorkspaceLoadIssue>& issues, const Pass& pass) const
{
    const Path target = url(workspace->id());
    if (file.filename() == target.filename())
        return false;
    // The check and the move as one step against this process's other writes.
    const auto writing = lockForWriting();
    if (m_fileSystem->exists(target) || holdsAWorkspace(*m_fileSystem, withBackupExtension(target)))
        return false;
    // The file as it is now must still hold the workspace (a newer version of it moves). Gone,
    // holding another workspace, or not decoding (a damaged file its backup could not repair):
    // it stays.
    const auto bytes = readBytes(*m_fileSystem, file, nullptr);
    if (!bytes)
        return false;
    const std::string name = file.filename().string();
    // The move is a save over that version, the identifier's name still free, and the file goes
    // only while it holds those bytes: another program's write in between stays where it is.
    const Version version { { name, hashOf(*bytes) }, { target.filename().string(), std::nullopt } };
    Read now = decodeBytes(*bytes, file);
    if (!now.workspace || now.workspace->id() != workspace->id())
        return false;
    // Written whole; then kept in the pass's form.
    Workspace whole = std::move(*now.workspace);
    bool moved = false;
    try {
        save(whole, &version);
        const std::optional<FileIdentity> written = m_fileSystem->identify(target);
        if (holdsVersion(version, file)) {
            m_fileSystem->remove(file);
            removeIfPresent(*m_fileSystem, withBackupExtension(file));
            moved = true;
        } else if (written && m_fileSystem->identify(target) == written) {
            // Written meanwhile: the copy made of the version before goes again, and the next scan
            // reads what the file holds now.
            m_fileSystem->remove(target);
        }
    } catch (const ChangedSinceRead&) {
        // Another program's write: the next scan reads it.
    } catch (const Error&) {
        issues.push_back({ WorkspaceLoadIssue::Kind::migrationFailed, Utf8::repaired(file.filename().string()),
            "Could not migrate " + whole.name + " to collision-safe storage." });
    }
    workspace = pass.kept(std::move(whole));
    return moved;
}

bool WorkspaceStore::holdsVersion(const Version& version, const Path& file) const
{
    std::optional<Error> error;
    const auto bytes = readBytes(*m_fileSystem, file, &error);
    const auto read = version.find(file.filename().string());
    if (read == version.end())
        return false;
    if (bytes)
        return read->second == hashOf(*bytes);
    // Missing, or unreadable as it was when read.
    return !read->second && (isMissing(error) || m_fileSystem->exists(file));
}

namespace {

// Most recently updated first; on equal times, in the order found.
template <typename Found> void sortByUpdate(std::vector<Found>& found)
{
    std::stable_sort(found.begin(), found.end(),
        [](const Found& a, const Found& b) { return a.workspace->updatedAt > b.workspace->updatedAt; });
}

} // namespace

WorkspaceScanResult WorkspaceStore::scan() const
{
    Pass pass = run(std::nullopt);
    sortByUpdate(pass.found);
    WorkspaceScanResult result;
    result.workspaces.reserve(pass.found.size());
    for (auto& found : pass.found)
        result.workspaces.push_back(valueOf(std::move(found.workspace)));
    result.issues = std::move(pass.issues);
    return result;
}

WorkspaceLibraryScan WorkspaceStore::scan(
    const WorkspaceScanFiles* previous, const Keep& keep, const ReadKept& readKept) const
{
    auto record = std::make_shared<WorkspaceScanFiles>();
    if (previous)
        record->files.reserve(previous->files.size());
    Pass pass = run(std::nullopt, previous, record.get(), &keep, &readKept);
    if (pass.unlisted)
        throw *pass.unlisted;
    sortByUpdate(pass.found);
    WorkspaceLibraryScan result;
    result.workspaces.reserve(pass.found.size());
    for (auto& found : pass.found)
        result.workspaces.push_back(std::move(found.workspace));
    result.issues = std::move(pass.issues);
    result.files = std::move(record);
    result.filesRead = pass.filesRead;
    result.settling = pass.settling;
    return result;
}

struct WorkspaceStore::Versioned {
    Workspace workspace;
    Version version;
};

// What a save replaces, as it was looked at before anything is written.
struct WorkspaceStore::Replaced {
    bool existed = false;
    std::optional<FileIdentity> identity;
    bool replacesBackup = false; // the file becomes the backup
    bool keepsDamaged = false; // the file's bytes do not decode and are kept beside it
    std::optional<Uuid> holdsAnother; // the file holds this other workspace (put there by hand)
};

void WorkspaceStore::requireOtherCopies(
    const Workspace& workspace, const Version& version, const std::string& ownName) const
{
    // The other copies the update read hold the bytes they held then (read before the own file,
    // as each read takes the thread's buffer).
    for (const auto& [name, hash] : version) {
        if (name == ownName)
            continue;
        std::optional<Error> error;
        const auto bytes = readBytes(*m_fileSystem, m_directory / name, &error);
        if (!bytes && !isMissing(error))
            throw *error;
        requireVersion(version, name, bytes, workspace);
    }
}

WorkspaceStore::Replaced WorkspaceStore::lookAtReplaced(
    const Workspace& workspace, const Path& file, const Path& backup, const Version* version) const
{
    // What is there now becomes the backup, unless it holds no workspace while the backup does:
    // a good backup is never given up for bytes that do not decode, and those bytes are kept
    // beside the file instead (keepDamaged). Something other than a file under the name, a file
    // that cannot be read (it may hold a version the backup does not), or bytes that do not decode
    // in a file that changed within the settling time (most likely another program's write in
    // progress, whose rest would go to a file no longer in the folder) fail the save before
    // anything is written. Over a version, the file holds the bytes it held then.
    FileSystem& fileSystem = *m_fileSystem;
    const std::string ownName = file.filename().string();
    Replaced looked;
    if (!fileSystem.exists(file)) {
        if (version)
            requireVersion(*version, ownName, std::nullopt, workspace);
        return looked;
    }
    looked.existed = true;
    looked.identity = fileSystem.identify(file);
    std::optional<Error> error;
    const auto current = readBytes(fileSystem, file, &error);
    if (version && (current || isMissing(error)))
        requireVersion(*version, ownName, current, workspace);
    if (!current) {
        if (!isMissing(error))
            throw *error;
        return Replaced {};
    }
    const Read read = decodeBytes(*current, file);
    if (read.workspace && read.workspace->id() != workspace.id())
        looked.holdsAnother = read.workspace->id();
    const bool decodes = read.workspace || read.newerSchema;
    const std::optional<FileIdentity>& replaced = looked.identity;
    if (!decodes && (!replaced || !replaced->settled || fileSystem.identify(file) != replaced))
        throw Error(Error::Domain::Posix, EBUSY,
            "Could not save " + quotedName(workspace) + ": another program is writing its file.");
    looked.replacesBackup = decodes || !holdsAWorkspace(fileSystem, backup);
    looked.keepsDamaged = !looked.replacesBackup;
    return looked;
}

void WorkspaceStore::save(const Workspace& workspace) const
{
    save(workspace, nullptr);
}

void WorkspaceStore::save(const Workspace& workspace, const Version* version) const
{
    FileSystem& fileSystem = *m_fileSystem;
    const std::string bytes = Store::encode(workspace);
    // What is written must read back: no file larger than a read takes.
    if (const std::uint64_t largest = m_fileSystem->largestFile(); bytes.size() > largest)
        throw Error(Error::Domain::Encoding, Error::encodingTooLargeCode,
            "Could not save " + quotedName(workspace) + ": its file would be larger than "
                + std::to_string(largest >> 20) + " MB.");
    const auto writing = lockForWriting();
    fileSystem.createDirectories(m_directory);

    const Path file = url(workspace.id());
    const Path backup = backupURL(workspace.id());
    if (version)
        requireOtherCopies(workspace, *version, file.filename().string());
    Replaced looked = lookAtReplaced(workspace, file, backup, version);
    if (looked.holdsAnother) {
        moveAnotherHome(workspace, file, *looked.holdsAnother, looked.identity, version);
        looked = Replaced {}; // the name is free now
    }
    const bool existed = looked.existed;
    const std::optional<FileIdentity>& replaced = looked.identity;
    const bool replacesBackup = looked.replacesBackup;
    const bool keepsDamaged = looked.keepsDamaged;

    // The version looked at must still be there: one another program put in its place meanwhile
    // is kept, and the save fails saying so (over a version, the update reads it and tries again).
    bool told = false; // the failure below already names the workspace
    const auto requireUnchanged = [&] {
        if (fileSystem.identify(file) != replaced) {
            told = true;
            if (version)
                throw ChangedSinceRead(workspace);
            throw Error(Error::Domain::Posix, EBUSY,
                "Could not save " + quotedName(workspace)
                    + ": another program changed its file during the save, and that version was kept.");
        }
    };
    const Path temporary = temporaryURL(workspace.id());
    const Temporaries::InUse temporaryInUse(temporary);
    std::optional<Path> backupTemporary;
    std::optional<Temporaries::InUse> backupTemporaryInUse;
    std::optional<KeptDamaged> kept; // the damaged file the save replaces, kept beside it
    try {
        fileSystem.writeAtomically(temporary, bytes);
        if (existed) {
            if (replacesBackup) {
                backupTemporary = temporaryURL(workspace.id());
                backupTemporaryInUse.emplace(*backupTemporary);
                fileSystem.copy(file, *backupTemporary);
                // The backup is the version looked at, and no other.
                requireUnchanged();
                fileSystem.replace(backup, *backupTemporary);
            }
            requireUnchanged();
            if (keepsDamaged) {
                kept = replaced ? keepDamaged(file, *replaced) : std::nullopt;
                if (!kept) {
                    told = true;
                    throw Error(Error::Domain::Posix, EBUSY,
                        "Could not save " + quotedName(workspace)
                            + ": the damaged content of its file could not be kept beside it.");
                }
            }
            fileSystem.replace(file, temporary);
        } else {
            // Fails when another program made the file meanwhile: its version stays.
            try {
                fileSystem.move(temporary, file);
            } catch (const Error& error) {
                if (!version || !error.is(Error::Domain::Posix, EEXIST))
                    throw;
                told = true;
                throw ChangedSinceRead(workspace);
            }
        }
    } catch (const Error& error) {
        removeQuietly(fileSystem, temporary);
        if (backupTemporary)
            removeQuietly(fileSystem, *backupTemporary);
        if (kept)
            removeQuietly(fileSystem, kept->path); // the file is still there
        if (told)
            throw;
        throw savingFailure(error, workspace);
    }
}

void WorkspaceStore::moveAnotherHome(const Workspace& workspace, const Path& file, const Uuid& other,
    const std::optional<FileIdentity>& identity, const Version* version) const
{
    // Its own name must be free, or hold a copy of this workspace that the update read (the two
    // files were swapped): the save supersedes that copy.
    const Path home = url(other);
    const bool free = !m_fileSystem->exists(home);
    if (!free && !(version && version->contains(home.filename().string()) && holdsVersion(*version, home)))
        throw Error(Error::Domain::Posix, EEXIST,
            "Could not save " + quotedName(workspace)
                + ": its file holds another workspace, and that workspace's own file is taken.");
    if (m_fileSystem->identify(file) != identity) {
        if (version)
            throw ChangedSinceRead(workspace);
        throw Error(Error::Domain::Posix, EBUSY,
            "Could not save " + quotedName(workspace)
                + ": another program changed its file during the save, and that version was kept.");
    }
    try {
        if (free)
            m_fileSystem->move(file, home); // fails when a file took the name meanwhile
        else
            m_fileSystem->replace(home, file);
    } catch (const Error& error) {
        throw savingFailure(error, workspace);
    }
}

Workspace WorkspaceStore::load(const Uuid& id) const
{
    Pass pass = run(id);
    if (pass.ownFileError)
        throw *pass.ownFileError;
    if (!pass.found.empty())
        return valueOf(std::move(pass.found.front().workspace));
    throw Error::fileNoSuchFile();
}

std::optional<Workspace> WorkspaceStore::loadOwnFile(const Uuid& id) const
{
    const Path file = url(id);
    const auto bytes = readBytes(*m_fileSystem, file, nullptr);
    if (!bytes)
        return std::nullopt;
    Read read = decodeBytes(*bytes, file);
    if (!read.workspace || read.workspace->id() != id)
        return std::nullopt;
    return std::move(read.workspace);
}

Workspace WorkspaceStore::loadListed(const Uuid& id, Timestamp listedAt) const
{
    // A file keeps whole seconds: a time this process listed from a save of its own may hold a
    // fraction more.
    if (auto own = loadOwnFile(id); own && own->updatedAt >= listedAt.wholeSecond())
        return std::move(*own);
    return load(id);
}

Workspace WorkspaceStore::load(std::string_view name) const
{
    WorkspaceScanResult result = scan();
    for (auto& workspace : result.workspaces) {
        if (equalIgnoringCase(workspace.name, name))
            return std::move(workspace);
    }
    throw Error::fileNoSuchFile();
}

void WorkspaceStore::deleteWorkspace(const Uuid& id, const WorkspaceScanFiles* known) const
{
    FileSystem& fileSystem = *m_fileSystem;
    const Path file = url(id);
    // What the resolution found is what is removed: no write of this process comes between, and
    // each file the workspace was read from goes only while it holds the bytes read.
    const auto writing = lockForWriting();
    Version version { { file.filename().string(), std::nullopt } };
    const Pass pass = run(id, known, nullptr, nullptr, nullptr, &version);
    // Something other than a file under the identifier's name is not removed, and neither is
    // anything else then.
    if (pass.ownFileError && FileSystem::isNotAFile(*pass.ownFileError))
        throw *pass.ownFileError;
    // The identifier's own file and its backup go too, unless they hold another workspace, which
    // is not this one to delete.
    const bool ownFileGoes = !pass.ownFileHoldsAnother;
    if (pass.files.empty() && !(ownFileGoes && fileSystem.exists(file)))
        throw Error::fileNoSuchFile();
    // Each file read, then its backup before it (a deletion stopped half-way leaves no backup to
    // bring the workspace back).
    std::vector<Path> read;
    for (const auto& other : pass.files) {
        if (other != file)
            read.push_back(other);
    }
    if (ownFileGoes)
        read.push_back(file);
    removeRead(id, read, ownFileGoes, version,
        pass.found.empty() ? std::string("the workspace") : quotedName(*pass.found.front().workspace));
}

void WorkspaceStore::removeRead(const Uuid& id, const std::vector<Path>& read, bool ownFileGoes, const Version& version,
    const std::string& shownName) const
{
    FileSystem& fileSystem = *m_fileSystem;
    const Path file = url(id);
    try {
        // Another program's write since the read, found before anything is removed, keeps
        // everything; one that lands during the removals keeps what it wrote.
        for (const auto& path : read) {
            if (!holdsVersion(version, path))
                throw ChangedBeforeRemoval {};
        }
        // A backup goes unless it holds another workspace (two files swapped by hand leave each
        // backup beside the other's file); this one's own backup goes wherever its file is.
        const auto removeBackup = [&](const Path& path) {
            const Path backup = withBackupExtension(path);
            if (const auto bytes = readBytes(fileSystem, backup, nullptr)) {
                const Read held = decodeBytes(*bytes, backup);
                if (held.workspace && held.workspace->id() != id)
                    return;
            }
            removeIfPresent(fileSystem, backup);
        };
        if (!ownFileGoes)
            removeBackup(file);
        for (const auto& path : read) {
            removeBackup(path);
            if (!holdsVersion(version, path))
                throw ChangedBeforeRemoval {};
            removeIfPresent(fileSystem, path);
        }
    } catch (const ChangedBeforeRemoval&) {
        changedMeanwhile(id, shownName);
    }
}

void WorkspaceStore::changedMeanwhile(const Uuid& id, const std::string& shownName) const
{
    // Done all the same when no file holds the workspace any more (its file holds another now).
    const Pass now = run(id);
    if (now.files.empty() && (now.ownFileHoldsAnother || !m_fileSystem->exists(url(id))))
        return;
    throw Error(Error::Domain::Posix, EBUSY,
        "Could not delete " + shownName + ": another program changed its file meanwhile, and its version was kept.");
}

namespace {

// What one reading of deleteWorkspaces found in a file: the hash of its bytes and the workspace
// they hold, when they decode.
struct HeldBy {
    std::uint64_t hash = 0;
    std::optional<Uuid> holds;
    std::string shown; // its name, as a message quotes it
};

// Each of `names` in `directory` read once, on a few threads in a large folder.
std::vector<HeldBy> readEach(const FileSystem& fileSystem, const Path& directory, const std::vector<std::string>& names)
{
    std::vector<HeldBy> held(names.size());
    const auto readOne = [&](std::size_t i) noexcept {
        try {
            const auto bytes = readBytes(fileSystem, directory / names[i], nullptr);
            if (!bytes)
                return;
            held[i].hash = hashOf(*bytes);
            const Read decoded = decodeBytes(*bytes, directory / names[i]);
            if (decoded.workspace) {
                held[i].holds = decoded.workspace->id();
                held[i].shown = quotedName(*decoded.workspace);
            }
        } catch (...) {
            held[i] = {};
        }
    };
    forEachOnThreads(names.size(), readingThreadsFor(fileSystem, names.size()), readOne);
    return held;
}

// What deleteWorkspaces found of one workspace, by its own file's name: the hash of that file's
// bytes when it holds the workspace, and whether no other file does (it goes alone).
struct OwnFile {
    std::optional<std::uint64_t> hash;
    std::string shown;
    bool alone = true;
};

std::unordered_map<std::string, OwnFile> ownFiles(
    const std::vector<Uuid>& ids, const std::vector<std::string>& names, std::vector<HeldBy>& held)
{
    std::unordered_map<std::string, OwnFile> own;
    own.reserve(ids.size());
    for (const auto& id : ids)
        own.emplace(canonicalName(id), OwnFile {});
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto mine = own.find(names[i]);
        const std::optional<std::string> holder
            = held[i].holds ? std::optional(canonicalName(*held[i].holds)) : std::nullopt;
        if (mine != own.end() && holder == names[i]) {
            mine->second.hash = held[i].hash;
            mine->second.shown = std::move(held[i].shown);
        } else if (mine != own.end()) {
            // Unreadable, not decoding, or another workspace's.
            mine->second.alone = false;
        } else if (const auto copied = holder ? own.find(*holder) : own.end(); copied != own.end()) {
            copied->second.alone = false;
        }
    }
    return own;
}

} // namespace

void WorkspaceStore::deleteWorkspaces(const std::vector<Uuid>& ids, const Failed& failed) const
{
    const auto writing = lockForWriting();
    const auto attempt = [&](const Uuid& id, const std::function<void()>& work) {
        try {
            work();
            return true;
        } catch (const std::exception& failure) {
            failed(id, failure);
            return false;
        }
    };
    std::vector<std::string> names;
    try {
        names = m_fileSystem->list(m_directory);
    } catch (const Error&) {
        // deleteWorkspace settles what a folder that cannot be listed still lets it do.
        for (const auto& id : ids)
            attempt(id, [&] { deleteWorkspace(id); });
        return;
    }
    std::erase_if(names, [](const std::string& name) { return !isCandidateName(name); });
    std::vector<HeldBy> held = readEach(*m_fileSystem, m_directory, names);
    // A workspace goes alone when its own file holds it as read and no file under another name
    // holds it. Any other one (and one whose own file cannot be read, does not decode or holds
    // another workspace) goes through deleteWorkspace, which reads the folder again for it alone.
    auto own = ownFiles(ids, names, held);
    std::vector<Alone> alone;
    for (const auto& id : ids) {
        const auto mine = own.find(canonicalName(id));
        OwnFile found;
        if (mine != own.end()) {
            found = std::move(mine->second);
            own.erase(mine); // named twice: gone the second time
        }
        if (found.alone && found.hash)
            alone.push_back({ id, url(id), *found.hash, std::move(found.shown) });
        else if (!found.alone)
            attempt(id, [&] { deleteWorkspace(id); });
        else
            attempt(id, [] { throw Error::fileNoSuchFile(); });
    }
    removeAlone(alone, attempt);
}

void WorkspaceStore::removeAlone(
    std::vector<Alone>& alone, const std::function<bool(const Uuid&, const std::function<void()>&)>& attempt) const
{
    FileSystem& fileSystem = *m_fileSystem;
    // As deleteWorkspace removes each, but the folder flushed twice in all rather than after each
    // removal: every backup goes first, and only once their removals are on the disk do the files
    // go (a deletion stopped half-way never leaves a backup to bring a workspace back). A file
    // that another program wrote since the read is kept, and so is its backup.
    const auto unchanged = [&](const Alone& one) {
        if (holdsVersion(Version { { one.file.filename().string(), one.hash } }, one.file))
            return true;
        attempt(one.id, [&] { changedMeanwhile(one.id, one.shown); });
        return false;
    };
    std::erase_if(alone, [&](const Alone& one) {
        return !unchanged(one) || !attempt(one.id, [&] {
            const Path backup = withBackupExtension(one.file);
            if (const auto bytes = readBytes(fileSystem, backup, nullptr)) {
                const Read held = decodeBytes(*bytes, backup);
                if (held.workspace && held.workspace->id() != one.id)
                    return;
            }
            if (fileSystem.exists(backup))
                fileSystem.removeUnflushed(backup);
        });
    });
    if (alone.empty())
        return;
    const auto flushed = [&] {
        try {
            fileSystem.syncFolderOf(alone.front().file);
            return true;
        } catch (const std::exception& failure) {
            // Said once; the files stay.
            attempt(alone.front().id, [&] { throw; });
            return false;
        }
    };
    if (!flushed())
        return;
    std::erase_if(alone, [&](const Alone& one) {
        return !unchanged(one) || !attempt(one.id, [&] {
            if (fileSystem.exists(one.file))
                fileSystem.removeUnflushed(one.file);
        });
    });
    if (!alone.empty())
        flushed();
}

WorkspaceStore::Versioned WorkspaceStore::readVersioned(const Uuid& id, std::optional<Timestamp> listedAt) const
{
    const Path file = url(id);
    const std::string ownName = file.filename().string();
    // As loadListed: the identifier's own file alone, when it is as recent as the caller's list.
    if (listedAt) {
        if (const auto bytes = readBytes(*m_fileSystem, file, nullptr)) {
            const std::uint64_t hash = hashOf(*bytes);
            Read read = decodeBytes(*bytes, file);
            if (read.workspace && read.workspace->id() == id && read.workspace->updatedAt >= listedAt->wholeSecond())
                return { std::move(*read.workspace), { { ownName, hash } } };
        }
    }
    // As load: the identifier's own file counts missing unless the resolution read it.
    Version version { { ownName, std::nullopt } };
    Pass pass = run(id, nullptr, nullptr, nullptr, nullptr, &version);
    if (pass.ownFileError)
        throw *pass.ownFileError;
    if (pass.found.empty())
        throw Error::fileNoSuchFile();
    return { valueOf(std::move(pass.found.front().workspace)), std::move(version) };
}

std::optional<Workspace> WorkspaceStore::applyEdit(
    const Uuid& id, const Edit& edit, std::optional<Timestamp> listedAt, bool unreadableIsNone) const
{
    // No write of this process comes between the read and the save; another program's may, and
    // the save then finds it.
    const auto writing = lockForWriting();
    for (int attempt = 1;; ++attempt) {
        std::optional<Versioned> read;
        try {
            read = readVersioned(id, listedAt);
        } catch (const Error&) {
            if (unreadableIsNone)
                return std::nullopt;
            throw;
        }
        edit(read->workspace);
        try {
            save(read->workspace, &read->version);
            return std::move(read->workspace);
        } catch (const ChangedSinceRead&) {
            if (attempt >= updateAttempts)
                throw Error(Error::Domain::Posix, EBUSY,
                    "Could not save " + quotedName(read->workspace)
                        + ": another program keeps changing its file, and its version was kept.");
        }
    }
}

Workspace WorkspaceStore::update(const Uuid& id, const Edit& edit, std::optional<Timestamp> listedAt) const
{
    return std::move(*applyEdit(id, edit, listedAt, false));
}

std::optional<Workspace> WorkspaceStore::updateLastRestored(
    const Uuid& id, Timestamp time, std::optional<Timestamp> listedAt) const
{
    return applyEdit(
        id, [time](Workspace& workspace) { workspace.lastRestoredAt = time; }, listedAt, true);
}

} // namespace kavelo
