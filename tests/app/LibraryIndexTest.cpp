// The library's index: the readings of its last scan kept in the cache folder, with each workspace
// in its list form, so that a start reads only the files changed since.
#include "app/library/LibraryIndex.h"
#include "app/library/LibraryRows.h"
#include "app/library/WorkspaceLibrary.h"
#include "app/records/ListedParts.h"
#include "async/VirtualExecutor.h"
#include "engine/store/WorkspaceStore.h"
#include "platform/sim/system/SimFolderWatcher.h"
#include "support/StoreSamples.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <unistd.h>

using namespace kavelo;
using namespace kavelo::app;
using namespace kavelo::testing;
using namespace std::chrono_literals;

namespace {

std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::filesystem::path& file, std::string_view bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Field by field: the record the list form keeps and its compact parts.
void expectSameListForm(const WorkspaceRef& read, const WorkspaceRef& kept)
{
    ASSERT_TRUE(read.isListForm());
    ASSERT_TRUE(kept.isListForm());
    const Workspace& a = read.get();
    const Workspace& b = kept.get();
    EXPECT_EQ(a.id(), b.id());
    EXPECT_EQ(a.schemaVersion, b.schemaVersion);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.icon, b.icon);
    EXPECT_EQ(a.color, b.color);
    EXPECT_EQ(a.createdAt, b.createdAt);
    EXPECT_EQ(a.updatedAt, b.updatedAt);
    EXPECT_EQ(a.lastRestoredAt, b.lastRestoredAt);
    EXPECT_EQ(a.cleanSlate, b.cleanSlate);
    EXPECT_EQ(a.snapshot.capturedAt, b.snapshot.capturedAt);
    EXPECT_EQ(a.snapshot.displays, b.snapshot.displays);
    EXPECT_EQ(a.snapshot.desktops.has_value(), b.snapshot.desktops.has_value());
    EXPECT_EQ(a.snapshot.notes, b.snapshot.notes);
    ASSERT_EQ(a.snapshot.applications.size(), b.snapshot.applications.size());
    for (std::size_t i = 0; i < a.snapshot.applications.size(); ++i) {
        const auto& x = a.snapshot.applications[i];
        const auto& y = b.snapshot.applications[i];
        EXPECT_EQ(x.bundleIdentifier, y.bundleIdentifier);
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.applicationURL, y.applicationURL);
        EXPECT_EQ(x.windows.size(), y.windows.size());
        EXPECT_EQ(x.context.has_value(), y.context.has_value());
    }
    const ListedParts& p = *read.listedParts();
    const ListedParts& q = *kept.listedParts();
    EXPECT_EQ(p.windowCount, q.windowCount);
    EXPECT_EQ(p.tabs, q.tabs);
    EXPECT_EQ(p.folders, q.folders);
    EXPECT_EQ(p.identifiers, q.identifiers);
    ASSERT_EQ(p.desktops.has_value(), q.desktops.has_value());
    if (p.desktops) {
        ASSERT_EQ(p.desktops->size(), q.desktops->size());
        for (std::size_t i = 0; i < p.desktops->size(); ++i) {
            EXPECT_EQ((*p.desktops)[i].index, (*q.desktops)[i].index);
            EXPECT_EQ((*p.desktops)[i].displayID, (*q.desktops)[i].displayID);
        }
    }
    ASSERT_EQ(p.windows.size(), q.windows.size());
    for (std::size_t i = 0; i < p.windows.size(); ++i) {
        const ListedWindow& x = p.windows[i];
        const ListedWindow& y = q.windows[i];
        EXPECT_EQ(x.frame, y.frame);
        EXPECT_EQ(x.index, y.index);
        EXPECT_EQ(x.desktopIndex, y.desktopIndex);
        EXPECT_EQ(x.application, y.application);
        EXPECT_EQ(x.displayID, y.displayID);
        EXPECT_EQ(x.desktopDisplayID, y.desktopDisplayID);
        EXPECT_EQ(x.isMinimized, y.isMinimized);
        EXPECT_EQ(x.isFullscreen, y.isFullscreen);
        EXPECT_EQ(x.fullscreenConfirmed, y.fullscreenConfirmed);
    }
    EXPECT_EQ(read.snapshot().windowCount(), kept.snapshot().windowCount());
    EXPECT_EQ(read.snapshot().desktopCount(), kept.snapshot().desktopCount());
}

// Six displays, eight desktops, windows on each in every state, one on no display.
WorkspaceSnapshot manyDisplays()
{
    WorkspaceSnapshot snapshot;
    snapshot.capturedAt = at("2026-01-02T03:04:05Z");
    std::vector<DesktopSnapshot> desktops;
    for (int d = 0; d < 6; ++d) {
        const std::string id = "DISPLAY-" + std::to_string(d);
        snapshot.displays.emplace_back(
            id, Rect(d * 1000.0, 0, 1000, 800), Rect(d * 1000.0, 20, 1000, 780), d % 2 ? 1.5 : 1.0, d == 0);
        desktops.emplace_back(id, d, "UUID-" + std::to_string(d));
    }
    desktops.emplace_back("DISPLAY-0", 6, std::nullopt);
    desktops.emplace_back("DISPLAY-5", 7, std::nullopt);
    snapshot.desktops = desktops;
    for (int a = 0; a < 4; ++a) {
        std::vector<WindowSnapshot> windows;
        for (int w = 0; w < 5; ++w) {
            const int d = (a + w) % 8;
            WindowSnapshot window("W" + std::to_string(w), "AXStandardWindow", std::nullopt,
                Rect(w * 10.5, a * 7.25, 300, 200), desktops[d].displayID, desktops[d], Rect(), w == 1, w == 2,
                w == 2 ? std::optional<bool>(a % 2 == 0) : std::nullopt, w);
            if (w == 4) {
                window.displayID = std::nullopt;
                window.desktop = std::nullopt;
            }
            windows.push_back(window);
        }
        snapshot.applications.emplace_back("org.example.app" + std::to_string(a), "App " + std::to_string(a),
            a == 0 ? std::optional<Url>(url("file:///opt/app/")) : std::nullopt, windows, std::nullopt);
    }
    return snapshot;
}

struct Sample {
    const char* what;
    std::function<Workspace()> make;
};

std::vector<Sample> samples()
{
    return {
        { "empty snapshot", [] { return Workspace(Uuid::random(), "Empty", "star", "teal", WorkspaceSnapshot()); } },
        { "rich, every optional field",
            [] {
                Workspace w(Uuid::random(), "Rich", "briefcase", "coral", richSnapshot());
                w.cleanSlate = CleanSlateMode::quit;
                w.lastRestoredAt = at("2025-03-05T10:00:00Z");
                return w;
            } },
        { "many displays and desktops",
            [] { return Workspace(Uuid::random(), "Wall", "display", "sky", manyDisplays()); } },
        { "unicode name, no desktops",
            [] {
                WorkspaceSnapshot s = snapshot();
                s.desktops = std::nullopt;
                for (auto& application : s.applications)
                    for (auto& window : application.windows)
                        window.desktop = std::nullopt;
                Workspace w(Uuid::random(), "Études – 日本語 🚀", "✓", "violet", s);
                w.cleanSlate = CleanSlateMode::keep;
                return w;
            } },
        { "small", [] { return workspace("Small", "2025-03-02T09:00:00Z", Uuid::random()); } },
    };
}

// A folder of samples, scanned as the library scans it.
struct ScannedFolder {
    TemporaryFolder data;
    WorkspaceStore store { data / "workspaces" };
    std::vector<Uuid> ids;

    ScannedFolder()
    {
        for (const auto& sample : samples()) {
            Workspace w = sample.make();
            ids.push_back(w.id());
            store.save(w);
        }
    }
    LibraryIndexFolder folder() const { return *libraryIndexFolder(store); }
    // The index of a scan, with the list forms the library makes.
    std::string index(WorkspaceLibraryScan* kept = nullptr) const
    {
        ListedScan listed = scanListed(store, nullptr, {}, {});
        const std::string bytes = encodeLibraryIndex(folder(), *listed.files, rowsByRecord(listed.workspaces));
        if (kept)
            kept->files = listed.files;
        return bytes;
    }
};

// An index resealed after an edit (the trailing checksum made anew), so that only the edit is wrong.
std::string resealed(std::string bytes)
{
    const std::uint64_t hash = libraryIndexChecksum(std::string_view(bytes).substr(0, bytes.size() - 8));
    std::memcpy(bytes.data() + bytes.size() - 8, &hash, 8);
    return bytes;
}

// The index at `index` as it would be had its files been written more than a second before the
// scan that read them (a file changed within the second before is read again whatever its
// identity: its times cannot tell a later change in the same tick). Tests make their files just
// before and sleep for nothing.
void settled(WorkspaceScanFiles& files)
{
    for (auto& [name, file] : files.files) {
        if (file.file)
            file.file->recent = false;
        if (file.backup)
            file.backup->recent = false;
    }
}

void settleIndex(const WorkspaceStore& store, const std::filesystem::path& index)
{
    auto reading = readLibraryIndex(store, index);
    ASSERT_TRUE(reading);
    settled(*reading->files);
    writeFile(index, encodeLibraryIndex(*libraryIndexFolder(store), *reading->files, reading->rows));
}

} // namespace

// Each workspace read back from the index is, field for field, the list form made from its file:
// the record, the compact desktops and windows, the counts.
TEST(LibraryIndexTest, TheIndexGivesBackTheListFormsMadeFromTheFiles)
{
    ScannedFolder folder;
    WorkspaceLibraryScan scanned;
    const auto reading = decodeLibraryIndex(folder.index(&scanned), folder.folder());
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->files->files.size(), folder.ids.size());
    const auto samplesMade = samples();
    for (std::size_t i = 0; i < folder.ids.size(); ++i) {
        SCOPED_TRACE(samplesMade[i].what);
        const std::string name = folder.ids[i].toLowerString() + ".json";
        const auto entry = reading->files->files.find(name);
        ASSERT_NE(entry, reading->files->files.end());
        const auto& original = scanned.files->files.at(name);
        EXPECT_EQ(entry->second.file, original.file);
        ASSERT_TRUE(entry->second.file);
        EXPECT_EQ(entry->second.file->recent, original.file->recent);
        EXPECT_EQ(entry->second.file->settled, original.file->settled);
        EXPECT_EQ(entry->second.backup, original.backup);
        EXPECT_EQ(entry->second.issues, original.issues);
        const auto row = reading->rows.find(entry->second.workspace.get());
        ASSERT_NE(row, reading->rows.end());
        expectSameListForm(WorkspaceRef::listForm(folder.store.load(folder.ids[i])), row->second);
    }
}

// An index that is missing, damaged, cut short, of another version or another folder, or absurd is
// ignored whole; nothing in it is taken.
TEST(LibraryIndexTest, ADamagedOrForeignIndexIsIgnoredWhole)
{
    ScannedFolder folder;
    const std::string good = folder.index();
    const LibraryIndexFolder here = folder.folder();
    ASSERT_TRUE(decodeLibraryIndex(good, here));
    // The entry count's place: after the magic, the version, the folder's path, device and inode.
    const std::size_t countAt = 8 + 4 + 4 + here.path.size() + 8 + 8;
    struct Case {
        const char* what;
        std::string bytes;
        LibraryIndexFolder folder;
    };
    auto edited = [&](std::size_t at, std::uint64_t value, std::size_t width) {
        std::string bytes = good;
        std::memcpy(bytes.data() + at, &value, width);
        return resealed(bytes);
    };
    LibraryIndexFolder moved = here;
    moved.path += "-elsewhere";
    LibraryIndexFolder made = here;
    ++made.inode;
    const std::vector<Case> cases {
        { "empty", "", here },
        { "only the magic", good.substr(0, 8), here },
        { "cut short", good.substr(0, good.size() / 2), here },
        { "cut by a byte", good.substr(0, good.size() - 1), here },
        { "a byte changed",
            [&] {
                std::string b = good;
                b[good.size() / 3] ^= 0x5A;
                return b;
            }(),
            here },
        { "trailing bytes", good + "xx", here },
        { "another magic",
            [&] {
                std::string b = good;
                b[0] = 'X';
                return resealed(b);
            }(),
            here },
        { "another version", edited(8, 2, 4), here },
        { "another folder's path", good, moved },
        { "the folder made anew", good, made },
        { "absurd entry count", edited(countAt, std::uint64_t { 1 } << 40, 8), here },
        { "one entry more than held", edited(countAt, folder.ids.size() + 1, 8), here },
        { "one entry fewer than held", edited(countAt, folder.ids.size() - 1, 8), here },
        { "a workspace file's content", readFile(folder.store.url(folder.ids[0])), here },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(decodeLibraryIndex(c.bytes, c.folder));
    }
    // Every byte changed in turn, resealed: never a crash, and what still reads is sound.
    for (std::size_t at = 0; at + 8 < good.size(); at += 7) {
        std::string bytes = good;
        bytes[at] = static_cast<char>(bytes[at] ^ 0xFF);
        const auto reading = decodeLibraryIndex(resealed(bytes), here);
        if (reading) {
            for (const auto& [name, file] : reading->files->files)
                EXPECT_TRUE(reading->rows.contains(file.workspace.get()));
        }
    }
    // A file that is not there, or is a folder.
    EXPECT_FALSE(readLibraryIndex(folder.store, folder.data / "none.index"));
    EXPECT_FALSE(readLibraryIndex(folder.store, folder.data / "workspaces"));
}

// A start with the index decodes only the files whose identity changed since it was written.
TEST(LibraryIndexTest, AScanGivenTheIndexReadsOnlyTheFilesChangedSince)
{
    ScannedFolder folder;
    WorkspaceLibraryScan scanned;
    const std::string bytes = folder.index(&scanned);
    // One changed, one removed, one added.
    Workspace changed = folder.store.load(folder.ids[1]);
    changed.name = "Rich, renamed";
    folder.store.save(changed);
    folder.store.deleteWorkspace(folder.ids[2]);
    folder.store.save(workspace("Added", "2025-03-09T09:00:00Z", Uuid::random()));
    const auto reading = decodeLibraryIndex(bytes, folder.folder());
    ASSERT_TRUE(reading);
    settled(*reading->files);
    ListForms made;
    const WorkspaceLibraryScan scan = folder.store.scan(reading->files.get(), made.keep());
    EXPECT_EQ(scan.filesRead, 2u); // the changed and the added
    std::vector<std::string> names;
    for (const auto& w : scan.workspaces)
        names.push_back(w->name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "Added", "Empty", "Rich, renamed", "Small", "Études – 日本語 🚀" }));
}

namespace {

// A library started on `data`, with its index in `index` (none: no index), until its first scan
// is in; then ended (which writes an index still due).
struct Listing {
    std::vector<WorkspaceRef> rows;
    QStringList issues;
};

Listing startAndEnd(const std::filesystem::path& data, const std::filesystem::path& index)
{
    async::VirtualExecutor executor;
    sim::SimFolderWatcher folders;
    WorkspaceListModel list;
    Listing out;
    {
        WorkspaceLibrary library(executor, folders, data, list, {});
        if (!index.empty())
            library.keepIndexIn(index);
        library.start(WorkspaceLibrary::Loading::inBackground);
        for (int i = 0; i < 500 && !library.ready(); ++i)
            executor.runFor(10ms);
        EXPECT_TRUE(library.ready());
        out.rows = list.items();
        out.issues = library.issues();
    }
    std::sort(out.rows.begin(), out.rows.end(),
        [](const WorkspaceRef& a, const WorkspaceRef& b) { return a.get().id() < b.get().id(); });
    return out;
}

} // namespace

// A library started with its index lists exactly what one started without it lists, whatever
// happened to the files behind its back between the two starts; an index it cannot use is
// ignored and written anew.
TEST(LibraryIndexTest, AStartWithTheIndexListsWhatAStartWithoutItLists)
{
    struct Case {
        const char* what;
        std::function<void(WorkspaceStore&, const std::vector<Uuid>&, const std::filesystem::path& index)> change;
    };
    const std::vector<Case> cases {
        { "nothing changed", [](auto&, auto&, auto&) {} },
        { "a file changed",
            [](WorkspaceStore& store, const std::vector<Uuid>& ids, auto&) {
                Workspace w = store.load(ids[2]);
                w.name = "Renamed";
                w.snapshot = richSnapshot();
                store.save(w);
            } },
        { "a file removed",
            [](WorkspaceStore& store, const std::vector<Uuid>& ids, auto&) { store.deleteWorkspace(ids[0]); } },
        { "a file added",
            [](WorkspaceStore& store, auto&, auto&) {
                store.save(workspace("Added", "2025-03-09T09:00:00Z", Uuid::random()));
            } },
        { "a file damaged, its backup there",
            [](WorkspaceStore& store, const std::vector<Uuid>& ids, auto&) {
                Workspace w = store.load(ids[1]);
                w.name = "Rich, second";
                store.save(w); // the first version is the backup now
                writeFile(store.url(ids[1]), "{ \"damaged\": ");
            } },
        { "a file damaged, no backup",
            [](WorkspaceStore& store, const std::vector<Uuid>& ids, auto&) {
                writeFile(store.url(ids[4]), "not a workspace");
            } },
        { "a file another copy of one listed",
            [](WorkspaceStore& store, const std::vector<Uuid>& ids, auto&) {
                std::filesystem::copy_file(store.url(ids[3]), store.directory() / "copy.json");
            } },
        { "the index damaged",
            [](auto&, auto&, const std::filesystem::path& index) {
                std::string bytes = readFile(index);
                bytes[bytes.size() / 2] ^= 1;
                writeFile(index, bytes);
            } },
        { "the index cut short",
            [](auto&, auto&, const std::filesystem::path& index) {
                writeFile(index, readFile(index).substr(0, 100));
            } },
        { "the index of another library",
            [](auto&, auto&, const std::filesystem::path& index) {
                TemporaryFolder other;
                WorkspaceStore(other / "workspaces").save(workspace("Other", "2025-03-09T09:00:00Z", Uuid::random()));
                startAndEnd(other.path(), index);
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScannedFolder folder;
        TemporaryFolder cache;
        const auto index = cache / "Kavelo" / "library.index";
        const Listing first = startAndEnd(folder.data.path(), index);
        EXPECT_EQ(first.rows.size(), folder.ids.size());
        ASSERT_TRUE(std::filesystem::exists(index)); // written at the end, at the latest
        settleIndex(folder.store, index);

        c.change(folder.store, folder.ids, index);
        // The same folder as it is now, read without an index.
        TemporaryFolder copy;
        std::filesystem::copy(folder.data.path(), copy.path(), std::filesystem::copy_options::recursive);
        const Listing withIndex = startAndEnd(folder.data.path(), index);
        const Listing without = startAndEnd(copy.path(), {});
        EXPECT_EQ(withIndex.issues, without.issues);
        ASSERT_EQ(withIndex.rows.size(), without.rows.size());
        for (std::size_t i = 0; i < withIndex.rows.size(); ++i)
            expectSameListForm(withIndex.rows[i], without.rows[i]);
        // The index is sound again after that start, for this folder.
        EXPECT_TRUE(readLibraryIndex(folder.store, index));
    }
}

// The index lives where it is told, never in the workspaces folder.
TEST(LibraryIndexTest, TheIndexIsWrittenOnlyWhereTheLibraryKeepsIt)
{
    ScannedFolder folder;
    const auto before = folder.store.fileSystem().list(folder.store.directory());
    startAndEnd(folder.data.path(), {});
    TemporaryFolder cache;
    startAndEnd(folder.data.path(), cache / "library.index");
    EXPECT_TRUE(std::filesystem::exists(cache / "library.index"));
    auto after = folder.store.fileSystem().list(folder.store.directory());
    auto sortedBefore = before;
    std::sort(sortedBefore.begin(), sortedBefore.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, sortedBefore);
    EXPECT_FALSE(std::filesystem::exists(folder.data / "library.index"));
}

// An entry is taken while its file's whole identity is as the index has it, and only then: a file
// touched since (same bytes) is read again.
TEST(LibraryIndexTest, AnEntryIsTakenOnlyWhileItsFilesIdentityIsTheSame)
{
    ScannedFolder folder;
    TemporaryFolder cache;
    const auto index = cache / "library.index";
    startAndEnd(folder.data.path(), index);
    // An index whose entry for the small workspace says another name: what a start lists shows
    // whether it took the entry or read the file.
    auto reading = readLibraryIndex(folder.store, index);
    ASSERT_TRUE(reading);
    const std::string small = folder.ids[4].toLowerString() + ".json";
    auto& entry = reading->files->files.at(small);
    const WorkspaceRef said = reading->rows.at(entry.workspace.get()).edited([](Workspace& w) { w.name = "As kept"; });
    entry.workspace = said.shared();
    reading->rows.emplace(said.shared().get(), said);
    ASSERT_TRUE(entry.file);
    entry.file->recent = false; // written long enough before the scan that read it
    writeFile(index, encodeLibraryIndex(folder.folder(), *reading->files, reading->rows));
    const auto names = [](const Listing& listing) {
        std::vector<std::string> out;
        for (const auto& row : listing.rows)
            out.push_back(row.get().name);
        return out;
    };
    auto listed = names(startAndEnd(folder.data.path(), index));
    EXPECT_NE(std::find(listed.begin(), listed.end(), "As kept"), listed.end());

    // Read just after it changed, the file's times could not tell a change in the same tick.
    entry.file->recent = true;
    writeFile(index, encodeLibraryIndex(folder.folder(), *reading->files, reading->rows));
    listed = names(startAndEnd(folder.data.path(), index));
    EXPECT_EQ(std::find(listed.begin(), listed.end(), "As kept"), listed.end());
    entry.file->recent = false;

    writeFile(index, encodeLibraryIndex(folder.folder(), *reading->files, reading->rows));
    const auto file = folder.store.url(folder.ids[4]);
    const std::string bytes = readFile(file);
    writeFile(file, bytes); // the same bytes, written anew
    listed = names(startAndEnd(folder.data.path(), index));
    EXPECT_EQ(std::find(listed.begin(), listed.end(), "As kept"), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Small"), listed.end());
}

// An index that another program cuts short and writes again while a start reads it (a copy over
// it, a sync tool, a backup restored) is read whole or ignored: never a crash, never a part of it
// taken.
TEST(LibraryIndexTest, AnIndexCutShortWhileItIsReadIsReadWholeOrIgnored)
{
    ScannedFolder folder;
    // Some megabytes of entries: the samples' entries under many names.
    WorkspaceLibraryScan scanned;
    auto reading = decodeLibraryIndex(folder.index(&scanned), folder.folder());
    ASSERT_TRUE(reading);
    WorkspaceScanFiles many;
    for (int copy = 0; copy < 400; ++copy)
        for (const auto& [name, file] : reading->files->files)
            many.files.emplace(std::to_string(copy) + "-" + name, file);
    const std::string bytes = encodeLibraryIndex(folder.folder(), many, reading->rows);
    ASSERT_GT(bytes.size(), std::size_t { 1 } << 20);
    TemporaryFolder cache;
    const auto index = cache / "library.index";
    writeFile(index, bytes);

    // The other program: the file cut to nothing and written again in pieces, over and over.
    std::atomic<bool> done { false };
    std::thread writer([&] {
        while (!done) {
            const int fd = ::open(index.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (fd < 0)
                continue;
            for (std::size_t at = 0; at < bytes.size() && !done; at += 65536) {
                const std::size_t piece = std::min<std::size_t>(65536, bytes.size() - at);
                if (::write(fd, bytes.data() + at, piece) != static_cast<ssize_t>(piece))
                    break;
            }
            ::close(fd);
        }
    });
    for (int i = 0; i < 60; ++i) {
        const auto read = readLibraryIndex(folder.store, index);
        if (read) {
            EXPECT_EQ(read->files->files.size(), many.files.size());
        }
    }
    done = true;
    writer.join();
    // Once the other program is done, the index reads whole again.
    writeFile(index, bytes);
    const auto after = readLibraryIndex(folder.store, index);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->files->files.size(), many.files.size());
}

// A write of the index killed before its rename leaves a hidden ".kavelo.<uuid>.tmp" in the cache
// folder; the next write of the index removes it.
TEST(LibraryIndexTest, AWriteOfTheIndexRemovesWhatAKilledOneLeft)
{
    ScannedFolder folder;
    TemporaryFolder cache;
    const auto index = cache / "library.index";
    writeFile(index, "an older index");
    const auto leftOver = cache / (".kavelo." + Uuid::random().toString() + ".tmp");
    writeFile(leftOver, "half an index");
    const auto other = cache / "notes.txt";
    writeFile(other, "another file");
    const ListedScan listed = scanListed(folder.store, nullptr, {}, {});
    ASSERT_TRUE(writeLibraryIndex(folder.store, index, *listed.files, listed.workspaces));
    EXPECT_FALSE(std::filesystem::exists(leftOver));
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_TRUE(readLibraryIndex(folder.store, index));
}
