/*
 * Turns the readings of a library scan into one flat byte string and back, so that a start can
 * reuse the last scan's readings instead of reading every workspace file. Writer appends numbers,
 * flags, length-prefixed texts, rectangles and file identities. Reader takes them back in the same
 * order and throws Damaged on any short read or out-of-range value. writeRecord/readRecord and
 * writeParts/readParts carry each entry's record and list-form parts, and decode checks the
 * header, checksum, folder and every index before building a LibraryIndexReading. The public
 * functions wrap these with the store's file system and catch every failure, turning it into none
 * or nullptr.
 */
#include "app/library/LibraryIndex.h"

#include "app/records/ListedParts.h"
#include "base/Url.h"
#include "base/Uuid.h"
#include "engine/model/Workspace.h"
#include "engine/store/FileSystem.h"
#include "engine/store/Temporaries.h"
#include "engine/store/WorkspaceStore.h"

#include <QStandardPaths>
#include <QString>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <type_traits>

namespace kavelo::app {

namespace {

// "KVLINDEX" and the format's version; a change of either makes every index read as missing.
constexpr std::string_view magic = "KVLINDEX";
constexpr std::uint32_t version = 1;
// Beyond these an index is damaged, not a library.
constexpr std::uint64_t mostEntries = 10'000'000;
// Caps one text at 1 << 20 = 1,048,576 bytes on reading; a larger length prefix means damage, so
// no huge string is allocated.
constexpr std::uint64_t longestText = 1 << 20;

// Builds an index in memory; each helper appends to out, and Reader must consume the same fields
// with the same types in the same order.
class Writer {
public:
    std::string out;

    // memcpy copies the value's in-memory bytes, so numbers are stored in the machine's own byte
    // order with no padding or alignment.
    template <class T> void number(T value)
    {
        static_assert(std::is_arithmetic_v<T>);
        char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        out.append(bytes, sizeof(T));
    }
    void flag(bool value) { number<std::uint8_t>(value ? 1 : 0); }
    // A 32-bit length, then the bytes with no terminator; for example "ab" becomes 4 length bytes
    // holding 2, then 'a' and 'b'.
    void text(std::string_view value)
    {
        number<std::uint32_t>(static_cast<std::uint32_t>(value.size()));
        out.append(value);
    }
    void rect(const Rect& r)
    {
        number(r.origin.x);
        number(r.origin.y);
        number(r.size.width);
        number(r.size.height);
    }
    void identity(const FileIdentity& identity)
    {
        number(identity.device);
        number(identity.inode);
        number(identity.size);
        number(identity.modifiedNs);
        number(identity.changedNs);
        // A file changed too lately for its times to tell a later change is never taken unread.
        number<std::uint8_t>(static_cast<std::uint8_t>((identity.recent ? 1 : 0) | (identity.settled ? 2 : 0)));
    }
};

// Reads what Writer wrote; any read past the end, or a value out of range, fails the whole index.
class Reader {
public:
    struct Damaged { };

    // Holds only a view: the bytes passed in must outlive the Reader and everything read from it
    // before being copied.
    explicit Reader(std::string_view bytes)
        : m_bytes(bytes)
    {
    }
    bool atEnd() const { return m_at == m_bytes.size(); }
    std::size_t left() const { return m_bytes.size() - m_at; }

    // memcpy rather than a pointer cast, because a field can start at any offset in the bytes.
    template <class T> T number()
    {
        if (left() < sizeof(T))
            throw Damaged {};
        T value;
        std::memcpy(&value, m_bytes.data() + m_at, sizeof(T));
        m_at += sizeof(T);
        return value;
    }
    // Only 0 and 1 are valid, matching Writer::flag; any other byte is taken as damage.
    bool flag()
    {
        const auto value = number<std::uint8_t>();
        if (value > 1)
            throw Damaged {};
        return value == 1;
    }
    // Checked against both the cap and the bytes left, so a damaged length can neither allocate
    // past the cap nor read past the end.
    std::string text()
    {
        const auto size = number<std::uint32_t>();
        if (size > longestText || size > left())
            throw Damaged {};
        std::string value(m_bytes.substr(m_at, size));
        m_at += size;
        return value;
    }
    // A count of items at least `smallest` bytes each.
    std::size_t count(std::size_t smallest)
    {
        // Bounds a count by what the remaining bytes could hold: with 100 bytes left and items of
        // at least 77 bytes, any count above 1 fails, so reserve() never gets an absurd size.
        const auto value = number<std::uint32_t>();
        if (value > left() / smallest)
            throw Damaged {};
        return value;
    }
    Rect rect()
    {
        Rect r;
        r.origin.x = number<double>();
        r.origin.y = number<double>();
        r.size.width = number<double>();
        r.size.height = number<double>();
        return r;
    }
    FileIdentity identity()
    {
        FileIdentity identity;
        identity.device = number<std::uint64_t>();
        identity.inode = number<std::uint64_t>();
        identity.size = number<std::uint64_t>();
        identity.modifiedNs = number<std::int64_t>();
        identity.changedNs = number<std::int64_t>();
        // Two bits, as Writer::identity packs them: 1 is recent, 2 is settled; any value above 3
        // has a bit the writer never sets.
        const auto states = number<std::uint8_t>();
        if (states > 3)
            throw Damaged {};
        identity.recent = (states & 1) != 0;
        identity.settled = (states & 2) != 0;
        return identity;
    }

private:
    std::string_view m_bytes;
    std::size_t m_at = 0;
};

// Writes the record fields that readRecord restores; the snapshot's displays and applications are
// kept, but the applications' windows and the desktops are not.
void writeRecord(Writer& w, const Workspace& record)
{
    // The UUID's 16 raw bytes; readRecord reads them back one byte at a time.
    w.out.append(reinterpret_cast<const char*>(record.id().bytes().data()), 16);
    w.number(record.schemaVersion);
    w.text(record.name);
    w.text(record.icon);
    w.text(record.color);
    w.number(record.createdAt.unixMicroseconds());
    w.number(record.updatedAt.unixMicroseconds());
    w.flag(record.lastRestoredAt.has_value());
    if (record.lastRestoredAt)
        w.number(record.lastRestoredAt->unixMicroseconds());
    // 0 means no clean-slate mode, and k means the mode stored as k - 1, so an absent mode is told
    // apart from the first one.
    w.number<std::uint8_t>(record.cleanSlate ? static_cast<std::uint8_t>(*record.cleanSlate) + 1 : 0);
    const WorkspaceSnapshot& snapshot = record.snapshot;
    w.number(snapshot.capturedAt.unixMicroseconds());
    w.number<std::uint32_t>(static_cast<std::uint32_t>(snapshot.displays.size()));
    for (const auto& display : snapshot.displays) {
        w.text(display.id);
        w.rect(display.frame);
        w.rect(display.visibleFrame);
        w.number(display.scale);
        w.flag(display.isPrimary);
    }
    w.number<std::uint32_t>(static_cast<std::uint32_t>(snapshot.applications.size()));
    for (const auto& application : snapshot.applications) {
        w.text(application.bundleIdentifier);
        w.text(application.name);
        w.flag(application.applicationURL.has_value());
        if (application.applicationURL)
            w.text(application.applicationURL->text());
    }
}

// Reads one record in writeRecord's field order; a record whose snapshot does not match that order
// fails with Damaged.
Workspace readRecord(Reader& r)
{
    Uuid::Bytes id {};
    for (auto& byte : id)
        byte = r.number<std::uint8_t>();
    const auto schemaVersion = r.number<std::int64_t>();
    std::string name = r.text();
    std::string icon = r.text();
    std::string color = r.text();
    const auto created = r.number<std::int64_t>();
    const auto updated = r.number<std::int64_t>();
    std::optional<Timestamp> lastRestored;
    if (r.flag())
        lastRestored = Timestamp::fromUnixMicroseconds(r.number<std::int64_t>());
    const auto cleanSlate = r.number<std::uint8_t>();
    // With N modes, bytes 0 to N are valid, and k > 0 selects allCleanSlateModes[k - 1] below.
    if (cleanSlate > allCleanSlateModes.size())
        throw Reader::Damaged {};
    WorkspaceSnapshot snapshot;
    snapshot.capturedAt = Timestamp::fromUnixMicroseconds(r.number<std::int64_t>());
    // The index keeps no desktops in the record, and each application below gets an empty window
    // list; an entry's desktops and windows come from readParts instead.
    snapshot.desktops = std::nullopt;
    // The smallest display: a 4-byte text length, two rects of 4 doubles (64 bytes), an 8-byte
    // scale and a 1-byte flag, 77 bytes in all.
    const std::size_t displays = r.count(4 + 8 * 8 + 8 + 1);
    snapshot.displays.reserve(displays);
    for (std::size_t i = 0; i < displays; ++i) {
        DisplaySnapshot display;
        display.id = r.text();
        display.frame = r.rect();
        display.visibleFrame = r.rect();
        display.scale = r.number<double>();
        display.isPrimary = r.flag();
        snapshot.displays.push_back(std::move(display));
    }
    // The smallest application: two empty texts (4 bytes each) and a 1-byte flag.
    const std::size_t applications = r.count(4 + 4 + 1);
    snapshot.applications.reserve(applications);
    for (std::size_t i = 0; i < applications; ++i) {
        std::string bundle = r.text();
        std::string applicationName = r.text();
        std::optional<Url> url;
        if (r.flag()) {
            // A stored URL that no longer parses fails the whole index rather than silently
            // dropping the URL.
            url = Url::parse(r.text());
            if (!url)
                throw Reader::Damaged {};
        }
        snapshot.applications.emplace_back(
            std::move(bundle), std::move(applicationName), std::move(url), std::vector<WindowSnapshot>(), std::nullopt);
    }
    Workspace record(Uuid(id), std::move(name), std::move(icon), std::move(color), std::move(snapshot));
    record.schemaVersion = schemaVersion;
    record.createdAt = Timestamp::fromUnixMicroseconds(created);
    record.updatedAt = Timestamp::fromUnixMicroseconds(updated);
    record.lastRestoredAt = lastRestored;
    if (cleanSlate > 0)
        record.cleanSlate = allCleanSlateModes[cleanSlate - 1];
    return record;
}

// Writes the compact list form; desktop and window display fields are 16-bit indexes into
// identifiers, and window.application indexes the record's applications.
void writeParts(Writer& w, const ListedParts& parts)
{
    w.number(parts.windowCount);
    w.number(parts.tabs);
    w.number(parts.folders);
    w.number<std::uint32_t>(static_cast<std::uint32_t>(parts.identifiers.size()));
    for (const auto& identifier : parts.identifiers)
        w.text(identifier);
    w.flag(parts.desktops.has_value());
    if (parts.desktops) {
        w.number<std::uint32_t>(static_cast<std::uint32_t>(parts.desktops->size()));
        for (const auto& desktop : *parts.desktops) {
            w.number(desktop.index);
            w.number(desktop.displayID);
        }
    }
    w.number<std::uint32_t>(static_cast<std::uint32_t>(parts.windows.size()));
    for (const auto& window : parts.windows) {
        w.rect(window.frame);
        w.number(window.index);
        w.number(window.desktopIndex);
        w.number(window.application);
        w.number(window.displayID);
        w.number(window.desktopDisplayID);
        // fullscreenConfirmed is optional, so it takes two bits: 4 says it has a value and 8 holds
        // that value.
        w.number<std::uint8_t>(static_cast<std::uint8_t>((window.isMinimized ? 1 : 0) | (window.isFullscreen ? 2 : 0)
            | (window.fullscreenConfirmed ? 4 : 0) | (window.fullscreenConfirmed.value_or(false) ? 8 : 0)));
    }
}

// applications is the count of the record just read, which bounds every window's application
// index.
void readParts(Reader& r, ListedParts& parts, std::size_t applications)
{
    parts.windowCount = r.number<std::int64_t>();
    parts.tabs = r.number<std::int64_t>();
    parts.folders = r.number<std::int64_t>();
    if (parts.windowCount < 0 || parts.tabs < 0 || parts.folders < 0)
        throw Reader::Damaged {};
    const std::size_t identifiers = r.count(4);
    // ListedWindow::none is the no-display value, so all real indexes must stay below it; this
    // count check makes that possible.
    if (identifiers >= ListedWindow::none)
        throw Reader::Damaged {};
    parts.identifiers.reserve(identifiers);
    for (std::size_t i = 0; i < identifiers; ++i)
        parts.identifiers.push_back(r.text());
    // Checks a display index: none passes only where noneAllowed, and any other value must name
    // one of the identifiers read above.
    const auto known = [&](std::uint16_t index, bool noneAllowed) {
        if (index == ListedWindow::none ? !noneAllowed : index >= identifiers)
            throw Reader::Damaged {};
    };
    if (r.flag()) {
        const std::size_t count = r.count(8 + 2);
        std::vector<ListedDesktop> desktops;
        desktops.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            ListedDesktop desktop;
            desktop.index = r.number<std::int64_t>();
            desktop.displayID = r.number<std::uint16_t>();
            known(desktop.displayID, false);
            desktops.push_back(desktop);
        }
        parts.desktops = std::move(desktops);
    }
    // The smallest window: a 32-byte rect, two 8-byte indexes, three 16-bit numbers and a state
    // byte, 55 bytes.
    const std::size_t windows = r.count(4 * 8 + 8 + 8 + 2 + 2 + 2 + 1);
    // The stored window count must equal the number of windows actually stored, or the parts
    // contradict themselves.
    if (static_cast<std::int64_t>(windows) != parts.windowCount)
        throw Reader::Damaged {};
    parts.windows.reserve(windows);
    for (std::size_t i = 0; i < windows; ++i) {
        ListedWindow window;
        window.frame = r.rect();
        window.index = r.number<std::int64_t>();
        window.desktopIndex = r.number<std::int64_t>();
        window.application = r.number<std::uint16_t>();
        window.displayID = r.number<std::uint16_t>();
        window.desktopDisplayID = r.number<std::uint16_t>();
        if (window.application >= applications)
            throw Reader::Damaged {};
        known(window.displayID, true);
        known(window.desktopDisplayID, true);
        // Bits 1 to 8 as writeParts packs them; for example 12 is a confirmed fullscreen, and 8
        // without 4 leaves fullscreenConfirmed unset.
        const auto states = r.number<std::uint8_t>();
        if (states > 15)
            throw Reader::Damaged {};
        window.isMinimized = (states & 1) != 0;
        window.isFullscreen = (states & 2) != 0;
        if ((states & 4) != 0)
            window.fullscreenConfirmed = (states & 8) != 0;
        parts.windows.push_back(window);
    }
}

// Whether the index keeps an entry: one that gave a workspace listed in its list form, and needs
// no reading again.
bool kept(const WorkspaceScanFiles::File& file, const std::unordered_map<const Workspace*, WorkspaceRef>& rows)
{
    if (!file.workspace || file.readAgain)
        return false;
    const auto row = rows.find(file.workspace.get());
    return row != rows.end() && row->second.listedParts();
}

// Keys each valid list form by the address of its shared record, the same key that a file's
// workspace pointer gives in kept() and in the decoded rows.
std::unordered_map<const Workspace*, WorkspaceRef> listedByRecord(const std::vector<WorkspaceRef>& listed)
{
    std::unordered_map<const Workspace*, WorkspaceRef> rows;
    rows.reserve(listed.size());
    for (const auto& ref : listed)
        if (ref.valid())
            rows.emplace(ref.shared().get(), ref);
    return rows;
}

// Any failure throws, and decodeLibraryIndex turns that into none, so a partly decoded index is
// never used.
LibraryIndexReading decode(std::string_view bytes, const LibraryIndexFolder& folder)
{
    // At least the magic and the 8-byte checksum; a shorter input, or one starting with other
    // bytes, is not an index.
    if (bytes.size() < magic.size() + 8 || bytes.substr(0, magic.size()) != magic)
        throw Reader::Damaged {};
    // The checksum covers everything before its last 8 bytes, magic included, just as
    // encodeLibraryIndex computes it.
    const std::string_view body = bytes.substr(0, bytes.size() - 8);
    std::uint64_t sum = 0;
    std::memcpy(&sum, bytes.data() + body.size(), 8);
    if (sum != libraryIndexChecksum(body))
        throw Reader::Damaged {};
    // Fields are read only after the checksum matches, so a torn or mixed file fails before any
    // length in it is trusted.
    Reader r(body.substr(magic.size()));
    if (r.number<std::uint32_t>() != version)
        throw Reader::Damaged {};
    // An index of another folder, or of one at the same path with another device or inode, is
    // refused whole.
    if (r.text() != folder.path || r.number<std::uint64_t>() != folder.device
        || r.number<std::uint64_t>() != folder.inode)
        throw Reader::Damaged {};
    const auto entries = r.number<std::uint64_t>();
    // Each entry is taken to need at least 64 bytes, so a count the remaining bytes cannot hold
    // fails before reserve().
    if (entries > mostEntries || entries > r.left() / 64)
        throw Reader::Damaged {};
    LibraryIndexReading reading;
    reading.files = std::make_shared<WorkspaceScanFiles>();
    // Read at a run before: none of them is shown yet, so none stands for a file that settles.
    reading.files->shown = false;
    reading.files->files.reserve(entries);
    reading.rows.reserve(entries);
    for (std::uint64_t i = 0; i < entries; ++i) {
        std::string name = r.text();
        // A name must be a bare file name within the folder: neither empty nor containing a path
        // separator.
        if (name.empty() || name.find('/') != std::string::npos)
            throw Reader::Damaged {};
        WorkspaceScanFiles::File file;
        // Bit 1 means a file identity follows, 2 is backupRead, 4 means a backup identity follows,
        // and 8 is fromBackup.
        const auto flags = r.number<std::uint8_t>();
        if (flags > 15)
            throw Reader::Damaged {};
        if ((flags & 1) != 0)
            file.file = r.identity();
        file.backupRead = (flags & 2) != 0;
        if ((flags & 4) != 0)
            file.backup = r.identity();
        file.fromBackup = (flags & 8) != 0;
        // The smallest issue: a 1-byte kind and two empty texts.
        const std::size_t issues = r.count(1 + 4 + 4);
        for (std::size_t k = 0; k < issues; ++k) {
            WorkspaceLoadIssue issue;
            const auto kind = r.number<std::uint8_t>();
            // Kinds are stored as their numeric value; anything past migrationFailed, taken as the
            // last kind, is damage.
            if (kind > static_cast<std::uint8_t>(WorkspaceLoadIssue::Kind::migrationFailed))
                throw Reader::Damaged {};
            issue.kind = static_cast<WorkspaceLoadIssue::Kind>(kind);
            issue.fileName = r.text();
            issue.message = r.text();
            file.issues.push_back(std::move(issue));
        }
        Workspace record = readRecord(r);
        const std::size_t applications = record.snapshot.applications.size();
        std::exception_ptr failed;
        // The parts are read inside the callback from the same Reader, right after the record; an
        // exception there is caught and kept.
        WorkspaceRef listed = WorkspaceRef::listed(std::move(record), [&](ListedParts& parts) {
            try {
                readParts(r, parts, applications);
            } catch (...) {
                failed = std::current_exception();
            }
        });
        // Rethrown here, so damaged parts fail the whole decode like any other damage.
        if (failed)
            std::rethrow_exception(failed);
        file.workspace = listed.shared();
        reading.rows.emplace(listed.shared().get(), std::move(listed));
        // A name stored twice makes the index contradict itself and fails it.
        if (!reading.files->files.emplace(std::move(name), std::move(file)).second)
            throw Reader::Damaged {};
    }
    // Bytes left over after the last entry mean the count or the layout is wrong.
    if (!r.atEnd())
        throw Reader::Damaged {};
    return reading;
}

} // namespace

std::uint64_t libraryIndexChecksum(std::string_view bytes)
{
    // Eight bytes a step (an index is megabytes): each word mixed in with a multiply and a shift.
    std::uint64_t hash = 0xcbf29ce484222325ULL ^ bytes.size();
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + at, 8);
        hash = (hash ^ word) * 0x100000001b3ULL;
        hash ^= hash >> 29;
    }
    // The last bytes after the whole 8-byte words go in one at a time; for 13 bytes that is one
    // word, then 5 single bytes.
    for (; at < bytes.size(); ++at)
        hash = (hash ^ static_cast<unsigned char>(bytes[at])) * 0x100000001b3ULL;
    // Folds the high half into the low one, so the high bits affect the low bits of the result
    // too.
    return hash ^ (hash >> 32);
}

// Writes only the entries kept() accepts, in files.files' iteration order, each record and parts
// taken from rows.
std::string encodeLibraryIndex(const LibraryIndexFolder& folder, const WorkspaceScanFiles& files,
    const std::unordered_map<const Workspace*, WorkspaceRef>& rows)
{
    Writer w;
    w.out.append(magic);
    w.number(version);
    w.text(folder.path);
    w.number(folder.device);
    w.number(folder.inode);
    // The entry count is not known until the loop has skipped entries, so a zero is written here
    // and overwritten afterwards.
    const std::size_t countAt = w.out.size();
    w.number<std::uint64_t>(0);
    std::uint64_t entries = 0;
    for (const auto& [name, file] : files.files) {
        if (!kept(file, rows))
            continue; // read again at the next start
        const auto row = rows.find(file.workspace.get());
        w.text(name);
        w.number<std::uint8_t>(static_cast<std::uint8_t>(
            (file.file ? 1 : 0) | (file.backupRead ? 2 : 0) | (file.backup ? 4 : 0) | (file.fromBackup ? 8 : 0)));
        if (file.file)
            w.identity(*file.file);
        if (file.backup)
            w.identity(*file.backup);
        w.number<std::uint32_t>(static_cast<std::uint32_t>(file.issues.size()));
        for (const auto& issue : file.issues) {
            w.number<std::uint8_t>(static_cast<std::uint8_t>(issue.kind));
            w.text(issue.fileName);
            w.text(issue.message);
        }
        writeRecord(w, row->second.get());
        writeParts(w, *row->second.listedParts());
        ++entries;
    }
    // Patches the real count into the placeholder before the checksum is taken over the whole
    // output.
    std::memcpy(w.out.data() + countAt, &entries, sizeof(entries));
    w.number(libraryIndexChecksum(w.out));
    return std::move(w.out);
}

// The catch-all also turns allocation failures and any other exception into none.
std::optional<LibraryIndexReading> decodeLibraryIndex(std::string_view bytes, const LibraryIndexFolder& folder) noexcept
{
    try {
        return decode(bytes, folder);
    } catch (...) {
        return std::nullopt;
    }
}

// The folder is named by its lexically normal path plus its device and inode; if it cannot be
// identified there is no folder and so no index.
std::optional<LibraryIndexFolder> libraryIndexFolder(const WorkspaceStore& store)
{
    const auto identity = store.fileSystem().identify(store.directory());
    if (!identity)
        return std::nullopt;
    // lexically_normal makes "/home/u/./ws" and "/home/u/ws" name the same folder, so a dotted
    // path does not reject a matching index.
    return LibraryIndexFolder { store.directory().lexically_normal().string(), identity->device, identity->inode };
}

std::optional<LibraryIndexReading> readLibraryIndex(
    const WorkspaceStore& store, const std::filesystem::path& file) noexcept
{
    try {
        const auto folder = libraryIndexFolder(store);
        // An empty path means no index is kept, so it reads as none, as a missing file does.
        if (!folder || file.empty() || !store.fileSystem().exists(file))
            return std::nullopt;
        // Read, never mapped: another program may cut the file short and write it again at any
        // moment (a copy over it, a sync tool, a backup restored), and a mapping faults on the
        // pages it lost. What a read gives is at worst a mix of two versions, which the checksum
        // refuses.
        ReadBuffer buffer;
        return decodeLibraryIndex(store.fileSystem().readInto(file, buffer), *folder);
    } catch (...) {
        return std::nullopt;
    }
}

// Returns the entries actually written, so the caller can later compare against what the file
// holds without reading it back.
std::shared_ptr<const WorkspaceScanFiles> writeLibraryIndex(const WorkspaceStore& store,
    const std::filesystem::path& file, const WorkspaceScanFiles& files,
    const std::vector<WorkspaceRef>& listed) noexcept
{
    try {
        const auto folder = libraryIndexFolder(store);
        if (!folder || file.empty())
            return nullptr;
        // Built once and used for both the encoding and the filtering below, so the returned
        // entries match the bytes written.
        const auto rows = listedByRecord(listed);
        const std::string bytes = encodeLibraryIndex(*folder, files, rows);
        // One the next start could not read is not written.
        if (bytes.size() > store.fileSystem().largestFile())
            return nullptr;
        store.fileSystem().createDirectories(file.parent_path());
        // What a write of the index killed before its rename left goes first.
        Temporaries::removeLeftOver(store.fileSystem(), file.parent_path());
        store.fileSystem().writeAtomically(file, bytes);
        // Filtered with the same kept() as encodeLibraryIndex, so it holds exactly the written
        // entries.
        auto written = std::make_shared<WorkspaceScanFiles>();
        for (const auto& [name, entry] : files.files) {
            if (kept(entry, rows))
                written->files.emplace(name, entry);
        }
        return written;
    } catch (...) {
        return nullptr;
    }
}

// True only when both hold the same names and neither has an entry the other lacks; the caller
// uses this to skip a write.
bool sameIndexedReadings(
    const WorkspaceScanFiles& files, const std::vector<WorkspaceRef>& listed, const WorkspaceScanFiles& onDisk)
{
    const auto rows = listedByRecord(listed);
    std::size_t count = 0;
    for (const auto& [name, file] : files.files) {
        if (!kept(file, rows))
            continue;
        ++count;
        const auto other = onDisk.files.find(name);
        // Workspaces are compared by pointer, so an entry re-read into a new record counts as
        // different even when its content is the same.
        if (other == onDisk.files.end() || other->second.workspace != file.workspace || other->second.file != file.file
            || other->second.backup != file.backup || other->second.backupRead != file.backupRead
            || other->second.fromBackup != file.fromBackup || other->second.issues != file.issues)
            return false;
        // The times of a file read just after it changed do not count: such an entry is another.
        if (file.file && other->second.file && file.file->recent != other->second.file->recent)
            return false;
    }
    // Each kept entry matched one on disk, so equal counts mean onDisk has no other entries.
    return count == onDisk.files.size();
}

// An empty result means no cache folder could be found; readLibraryIndex and writeLibraryIndex
// treat an empty path as no index.
std::filesystem::path defaultLibraryIndexFile()
{
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    std::filesystem::path folder;
    // XDG_CACHE_HOME is used only when it is set to an absolute path; a relative one falls back to
    // the platform's generic cache folder.
    if (!cache.isEmpty() && std::filesystem::path(cache.toStdString()).is_absolute())
        folder = std::filesystem::path(cache.toStdString());
    else
        folder = std::filesystem::path(
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation).toStdString());
    if (folder.empty())
        return {};
    return folder / "Kavelo" / "library.index";
}

} // namespace kavelo::app
