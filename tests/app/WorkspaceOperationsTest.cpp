#include "engine/store/Store.h"
#include "platform/sim/SimLaunchServices.h"
#include "support/AppScene.h"
#include "support/FileSizeLimit.h"
#include "support/SteeredFileSystem.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <future>
#include <limits>
#include <thread>

#include <sys/stat.h>

using namespace kavelo;
using namespace kavelo::testing;
using namespace std::chrono_literals;

namespace {

class WorkspaceOperationsTest : public AppTest {
public:
    std::filesystem::path writeFile(const std::string& name, const std::string& bytes)
    {
        const auto path = files.path() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::string encoded(const Workspace& workspace) { return Store::encode(workspace); }

    // Answers the open panel with `path` and imports.
    void importFrom(const std::filesystem::path& path)
    {
        hooks.openAnswers.push_back(path);
        model->importWorkspace();
        finishWrites();
    }

    std::vector<std::string> sortedNames() const
    {
        auto out = names();
        std::sort(out.begin(), out.end());
        return out;
    }

    TemporaryFolder files; // the person's own files, outside the program's folder
};

// Keeps the model's writes from ending: holds the workspaces folder's write lock, which every
// save and deletion takes, on a thread of its own. Once queued() has counted the outside work
// outstanding on the executor (the writes held), more of it (a read queued behind them) lets them
// go; so does the end of the scope.
class HeldWrites {
public:
    HeldWrites(const std::filesystem::path& folder, async::VirtualExecutor& executor)
        : m_executor(executor)
    {
        std::promise<void> held;
        auto taken = held.get_future();
        m_thread = std::thread([this, store = WorkspaceStore(folder), &held] {
            const auto lock = store.lockForWriting();
            held.set_value();
            // Never for ever: a read that does not come lets the writes go after a while.
            const auto latest = std::chrono::steady_clock::now() + 30s;
            while (!m_released && m_executor.outstandingExternalWork() <= m_base
                && std::chrono::steady_clock::now() < latest)
                std::this_thread::yield();
        });
        taken.wait();
    }
    ~HeldWrites()
    {
        m_released = true;
        m_thread.join();
    }
    HeldWrites(const HeldWrites&) = delete;
    HeldWrites& operator=(const HeldWrites&) = delete;

    void queued() { m_base = m_executor.outstandingExternalWork(); }

private:
    async::VirtualExecutor& m_executor;
    std::atomic<bool> m_released = false;
    std::atomic<std::size_t> m_base = std::numeric_limits<std::size_t>::max();
    std::thread m_thread;
};

} // namespace

TEST_F(WorkspaceOperationsTest, DeleteAndItsFailure)
{
    saveWorkspace("Work");
    saveWorkspace("Play");
    auto& model = startModel();
    const auto work = listed("Work");
    const auto play = listed("Play");
    model.deleteWorkspace(work);
    finishWrites();
    EXPECT_EQ(model.workspaces()->count(), 1);
    EXPECT_EQ(model.toast(), "");
    EXPECT_EQ(model.workspaces()->at(0), play); // the other row is left as it was

    // Something that is not a file under the workspace's name: nothing is removed.
    std::filesystem::remove(store().url(play.get().id()));
    std::filesystem::create_directory(store().url(play.get().id()));
    model.deleteWorkspace(play);
    finishWrites();
    EXPECT_TRUE(model.toast().startsWith("Couldn't delete Play: ")) << model.toast().toStdString();
    EXPECT_TRUE(listed("Play").valid());
}

// A workspace whose file was removed behind the program's back: the operation says what happened,
// its row goes when its write ends, and the folder is read again (off this thread) for whatever
// else changed there.
TEST_F(WorkspaceOperationsTest, AnOperationOnAWorkspaceRemovedBehindItsBackSaysSoAndCatchesUp)
{
    struct Case {
        const char* operation;
        std::function<void(app::AppModel&, const app::WorkspaceRef&)> act;
        QString toast;
    };
    const std::vector<Case> cases {
        { "delete", [](app::AppModel& m, const app::WorkspaceRef& w) { m.deleteWorkspace(w); },
            "Couldn't delete Work: it was removed from the workspaces folder" },
        { "rename", [](app::AppModel& m, const app::WorkspaceRef& w) { m.rename(w, "Play"); },
            "Couldn't rename Work: it was removed from the workspaces folder" },
        { "clean slate", [](app::AppModel& m, const app::WorkspaceRef& w) { m.setCleanSlate(w, "quit"); },
            "Couldn't save restore preference" },
        // These read the whole record, which the list does not hold.
        { "restore", [](app::AppModel& m, const app::WorkspaceRef& w) { m.restore(w); },
            "Couldn't restore Work: it was removed from the workspaces folder" },
        { "export", [](app::AppModel& m, const app::WorkspaceRef& w) { m.exportWorkspace(w); },
            "Couldn't export Work: it was removed from the workspaces folder" },
        { "duplicate", [](app::AppModel& m, const app::WorkspaceRef& w) { m.duplicate(w); },
            "Couldn't duplicate Work: it was removed from the workspaces folder" },
        { "detail", [](app::AppModel& m, const app::WorkspaceRef& w) { EXPECT_FALSE(m.wholeWorkspace(w).valid()); },
            "Couldn't open Work: it was removed from the workspaces folder" },
    };
    auto& model = startModel();
    for (const auto& c : cases) {
        const auto work = saveWorkspace("Work");
        model.reload();
        const auto listedWork = listed("Work");
        ASSERT_TRUE(listedWork.valid()) << c.operation;
        std::filesystem::remove(store().url(work.id()));
        const std::string added = std::string("Added meanwhile, before the ") + c.operation;
        saveWorkspace(added);

        c.act(model, listedWork);
        finishWrites();
        EXPECT_EQ(model.toast(), c.toast) << c.operation;
        EXPECT_FALSE(listed("Work").valid()) << c.operation;
        EXPECT_FALSE(listed("Play").valid()) << c.operation; // nothing written
        EXPECT_FALSE(listed("Work copy").valid()) << c.operation;
        EXPECT_FALSE(model.restoreRun()) << c.operation;
        runFor(100ms);
        EXPECT_TRUE(listed(added).valid()) << c.operation;
        EXPECT_FALSE(std::filesystem::exists(store().url(work.id()))) << c.operation;
    }
    EXPECT_TRUE(hooks.proposedNames.empty()); // no export asked where to write
}

// Two workspaces' files swapped by hand, each holding the other's identifier: both cards are
// listed, and a rename of either keeps the other's card (its file is not given up to a backup).
TEST_F(WorkspaceOperationsTest, ARenameOfOneOfTwoSwappedFilesKeepsTheOtherCard)
{
    for (const char* renamed : { "Work", "Play" }) {
        SCOPED_TRACE(renamed);
        std::filesystem::remove_all(data / "workspaces");
        const auto work = saveWorkspace("Work");
        const auto play = saveWorkspace("Play");
        startModel();
        const auto aside = data / "workspaces" / "aside";
        std::filesystem::rename(store().url(work.id()), aside);
        std::filesystem::rename(store().url(play.id()), store().url(work.id()));
        std::filesystem::rename(aside, store().url(play.id()));
        model->reload();
        ASSERT_TRUE(listed("Work").valid());
        ASSERT_TRUE(listed("Play").valid());

        model->rename(listed(renamed), "Office");
        finishWrites();
        model->reload();
        std::vector<std::string> shown = names();
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, (std::vector<std::string> { "Office", renamed == std::string("Work") ? "Play" : "Work" }));
        model.reset();
    }
}

TEST_F(WorkspaceOperationsTest, DuplicateGivesACopyWithANewIdentity)
{
    auto original = saveWorkspace("Work");
    original.cleanSlate = CleanSlateMode::hide;
    original.lastRestoredAt = Timestamp::now();
    store().save(original);
    auto& model = startModel();
    model.duplicate(listed("Work"));
    finishWrites();
    EXPECT_EQ(model.toast(), "Duplicated Work");
    model.duplicate(listed("Work"));
    finishWrites();
    const auto copy = listed("Work copy");
    ASSERT_TRUE(copy.valid());
    EXPECT_TRUE(listed("Work copy 2").valid());
    EXPECT_NE(copy.get().id(), original.id());
    EXPECT_FALSE(copy.get().lastRestoredAt);
    EXPECT_EQ(copy.get().cleanSlate, CleanSlateMode::hide);

    std::filesystem::remove_all(data / "workspaces");
    std::ofstream(data / "workspaces") << "in the way";
    model.duplicate(copy);
    finishWrites();
    EXPECT_TRUE(model.toast().startsWith("Couldn't duplicate Work copy: "));
}

// A write that fails half-way (here: files this process writes may not grow past 64 bytes) is
// told in the workspace's name, never a hidden temporary's, and leaves nothing behind.
TEST_F(WorkspaceOperationsTest, AFailedWriteIsToldInTheWorkspacesName)
{
    saveWorkspace("Work");
    auto& model = startModel();
    {
        const FileSizeLimit limit(64);
        model.duplicate(listed("Work"));
        finishWrites();
    }
    EXPECT_EQ(
        model.toast().toStdString(), "Couldn't duplicate Work: Could not save \u201CWork copy\u201D: File too large");
    EXPECT_EQ(names(), std::vector<std::string> { "Work" });
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(model.workspaceFolder()))
        entries.push_back(entry.path().filename().string());
    EXPECT_EQ(entries.size(), 1u) << ::testing::PrintToString(entries);
}

// A write that the disk refuses says, after why, what the person can do about it; a failure with
// nothing to do about it says why alone. An export's file is the person's own choice: a name too
// long for the folder asks for a shorter one.
TEST_F(WorkspaceOperationsTest, AFailedWriteSaysWhatThePersonCanDo)
{
    struct Case {
        int error;
        std::string said;
    };
    const Case cases[] {
        { ENOSPC, "No space left on device. Free some space on the disk, then try again." },
        { EROFS, "Read-only file system. The disk can only be read: make it writable, then try again." },
        { EACCES, "Permission denied. Check that you may change the folder, then try again." },
        { EIO, "Input/output error. The disk failed to answer: check it, then try again." },
        { EFBIG, "File too large" },
    };
    SteeredFileSystem steered; // outlives the scene's model
    AppScene scene;
    scene.fileSystem = &steered;
    scene.saveWorkspace("Work");
    auto& model = scene.startModel();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        steered.writeError = c.error;
        model.rename(scene.listed("Work"), "Renamed");
        scene.finishWrites();
        EXPECT_EQ(model.toast().toStdString(), "Couldn't rename Work: Could not save \u201CRenamed\u201D: " + c.said);
        EXPECT_TRUE(scene.listed("Work").valid());
    }
    steered.writeError = 0;

    const std::string longName = std::string(300, 'x') + ".kavelo.json";
    scene.hooks.saveAnswers.push_back(files / longName);
    model.exportWorkspace(scene.listed("Work"));
    EXPECT_EQ(model.toast().toStdString(),
        "Export failed: Could not write \u201C" + longName
            + "\u201D: File name too long. Choose a shorter name, then try again.");
}

TEST_F(WorkspaceOperationsTest, RenameKeepsTheStoredRecordAndTheWorkspacesOwnName)
{
    saveWorkspace("Work");
    saveWorkspace("Play");
    saveWorkspace("\u212Aelvin"); // the Kelvin sign: a "k" without regard to case
    auto& model = startModel();
    const auto work = listed("Work");
    for (const auto* ignored : { "", " \t", "Work" }) {
        model.rename(work, ignored);
        EXPECT_TRUE(listed("Work").valid()) << ignored;
    }
    // A clean-slate choice saved since the caller read the workspace survives.
    model.setCleanSlate(work, "quit");
    finishWrites();
    model.rename(work, "  work ");
    finishWrites();
    ASSERT_TRUE(listed("work").valid()); // its own name in other case is no collision
    EXPECT_EQ(listed("work").get().cleanSlate, CleanSlateMode::quit);
    model.rename(listed("work"), "play");
    finishWrites();
    EXPECT_TRUE(listed("play 2").valid());
    // A name of plain ASCII is taken by one of other letters that is the same without regard to
    // case.
    model.rename(listed("play 2"), "KELVIN");
    finishWrites();
    EXPECT_TRUE(listed("KELVIN 2").valid());
    EXPECT_EQ(model.workspaces()->count(), 3);

    // A workspace deleted since the caller read it.
    model.rename(work, "Gone");
    finishWrites();
    const auto gone = listed("Gone");
    ASSERT_TRUE(gone.valid());
    model.deleteWorkspace(gone);
    finishWrites();
    model.rename(gone, "Back");
    finishWrites();
    EXPECT_TRUE(model.toast().startsWith("Couldn't rename Gone: "));
}

TEST_F(WorkspaceOperationsTest, ExportWritesTheStoredFormWhereThePersonChose)
{
    saveWorkspace("Work");
    auto& model = startModel();
    model.exportWorkspace(listed("Work"));
    EXPECT_EQ(hooks.proposedNames, std::vector<std::string> { "Work.kavelo.json" });
    EXPECT_EQ(model.toast(), ""); // cancelled

    const auto target = files / "Work.kavelo.json";
    hooks.saveAnswers.push_back(target);
    model.exportWorkspace(listed("Work"));
    EXPECT_EQ(model.toast(), "Exported Work");
    std::ifstream in(target, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(Store::decode(bytes).id(), listed("Work").get().id());

    hooks.saveAnswers.push_back(files / "missing" / "folder" / "Work.kavelo.json");
    model.exportWorkspace(listed("Work"));
    EXPECT_EQ(model.toast().toStdString(),
        "Export failed: Could not write \u201CWork.kavelo.json\u201D: No such file or directory");
}

// An export killed between naming its temporary and renaming it over the file leaves a hidden
// ".kavelo.<uuid>.tmp" beside it; the next export into that folder removes it, and nothing else:
// not a name of another pattern, not a folder or a link under such a name.
TEST_F(WorkspaceOperationsTest, AnExportRemovesWhatAKilledExportLeftInItsFolder)
{
    saveWorkspace("Work");
    auto& model = startModel();
    const auto target = files / "Work.kavelo.json";
    std::ofstream(target) << "the person's older export";
    const std::string leftOver = ".kavelo." + Uuid::random().toString() + ".tmp";
    writeFile(leftOver, "half an export");
    const std::string uuid = Uuid::random().toString();
    const std::vector<std::string> others { ".other." + uuid + ".tmp", ".kavelo." + uuid + ".next",
        ".kavelo." + uuid + ".tmp.bak", ".kavelo.not-an-identifier.tmp", "kavelo." + uuid + ".tmp",
        ".Work.kavelo.json." + uuid + ".tmp" };
    for (const auto& name : others)
        writeFile(name, "another program's");
    const std::string folderName = ".kavelo." + Uuid::random().toString() + ".tmp";
    std::filesystem::create_directory(files / folderName);
    const std::string linkName = ".kavelo." + Uuid::random().toString() + ".tmp";
    const auto linked = writeFile("linked", "what a link points to");
    std::filesystem::create_symlink(linked, files / linkName);

    hooks.saveAnswers.push_back(target);
    model.exportWorkspace(listed("Work"));
    EXPECT_EQ(model.toast(), "Exported Work");
    EXPECT_FALSE(std::filesystem::exists(files / leftOver));
    for (const auto& name : others) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(std::filesystem::is_regular_file(files / name));
    }
    EXPECT_TRUE(std::filesystem::is_directory(files / folderName));
    EXPECT_TRUE(std::filesystem::is_symlink(files / linkName));
    EXPECT_TRUE(std::filesystem::is_regular_file(linked));
    std::ifstream in(target, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(Store::decode(bytes).id(), listed("Work").get().id());
}

// An export or a restore asked for before the writes asked for ahead of it have ended carries
// what they write: a rename's name (in the file name proposed too) and a clean-slate choice. One
// asked for behind the workspace's deletion has nothing to carry and adds nothing to say.
TEST_F(WorkspaceOperationsTest, ExportAndRestoreCarryWhatTheWritesAskedForBeforeThemWrite)
{
    saveWorkspace("Work");
    auto& model = startModel();
    runFor(1s);
    const auto target = files / "Focus.kavelo.json";
    hooks.saveAnswers.push_back(target);
    {
        HeldWrites held(model.workspaceFolder(), executor);
        model.rename(listed("Work"), "Focus");
        model.setCleanSlate(listed("Work"), "hide");
        held.queued();
        model.exportWorkspace(listed("Work"));
    }
    finishWrites(); // the export follows the writes asked for before it
    EXPECT_EQ(hooks.proposedNames, std::vector<std::string> { "Focus.kavelo.json" });
    EXPECT_EQ(model.toast().toStdString(), "Exported Focus");
    std::ifstream in(target, std::ios::binary);
    const auto exported = Store::decode(std::string((std::istreambuf_iterator<char>(in)), {}));
    EXPECT_EQ(exported.name, "Focus");
    EXPECT_EQ(exported.cleanSlate, CleanSlateMode::hide);
    finishWrites();
    ASSERT_EQ(names(), std::vector<std::string> { "Focus" });

    {
        HeldWrites held(model.workspaceFolder(), executor);
        model.rename(listed("Focus"), "Deep focus");
        model.setCleanSlate(listed("Focus"), "keep");
        held.queued();
        model.restore(listed("Focus"));
    }
    finishWrites(); // the restore follows the writes asked for before it
    auto* run = model.restoreRun();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->workspace().get().name, "Deep focus");
    EXPECT_EQ(run->workspace().get().cleanSlate, CleanSlateMode::keep);
    runUntilReported(*run);
    finishWrites();
    ASSERT_EQ(names(), std::vector<std::string> { "Deep focus" });

    const auto toastBefore = model.toast();
    {
        HeldWrites held(model.workspaceFolder(), executor);
        model.deleteWorkspace(listed("Deep focus"));
        held.queued();
        model.exportWorkspace(listed("Deep focus"));
    }
    finishWrites();
    EXPECT_EQ(hooks.proposedNames.size(), 1u); // no export asked where to write
    EXPECT_EQ(model.toast(), toastBefore);
    EXPECT_TRUE(names().empty());
}

// A name that reads as a path is proposed as one file name, written into the folder the person
// chose; the workspace keeps its name.
TEST_F(WorkspaceOperationsTest, ExportProposesAFileNameNeverAPath)
{
    saveWorkspace("../../escape");
    auto& model = startModel();
    const auto folder = files / "chosen";
    std::filesystem::create_directories(folder);
    hooks.saveAnswerInFolder = folder; // the dialog accepts its proposal in this folder
    model.exportWorkspace(listed("../../escape"));
    EXPECT_EQ(hooks.proposedNames, std::vector<std::string> { "..-..-escape.kavelo.json" });
    EXPECT_EQ(model.toast(), "Exported ../../escape");
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "..-..-escape.kavelo.json"));
    std::size_t written = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(files.path()))
        written += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(written, 1u);
    EXPECT_TRUE(listed("../../escape").valid());
}

// The longest file name an export proposes (255 bytes, in any script) is written as proposed:
// accepting it leaves that one file in the folder and nothing beside it.
TEST_F(WorkspaceOperationsTest, AnExportUnderTheLongestProposedNameWritesThatOneFile)
{
    const struct {
        const char* kind;
        std::string name;
    } cases[] {
        { "CJK",
            [] {
                std::string name;
                for (int i = 0; i < 100; ++i)
                    name += "\u6F22";
                return name;
            }() },
        { "ASCII", std::string(300, 'w') },
    };
    for (const auto& c : cases)
        saveWorkspace(c.name);
    auto& model = startModel();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const auto folder = files / c.kind;
        std::filesystem::create_directories(folder);
        hooks.saveAnswerInFolder = folder;
        model.exportWorkspace(listed(c.name));
        EXPECT_EQ(model.toast().toStdString(), "Exported " + c.name);
        ASSERT_FALSE(hooks.proposedNames.empty());
        const std::string proposed = hooks.proposedNames.back();
        EXPECT_GT(proposed.size(), 240u);
        std::vector<std::string> written;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            written.push_back(entry.path().filename().string());
        EXPECT_EQ(written, std::vector<std::string> { proposed });
    }
}

TEST_F(WorkspaceOperationsTest, ImportStoresACleanCopyUnderAFreeName)
{
    saveWorkspace("Work");
    auto& model = startModel();
    model.importWorkspace(); // cancelled
    EXPECT_EQ(model.workspaces()->count(), 1);

    const Workspace foreign(Uuid::random(), "work", "star", "rose", WorkspaceSnapshot {});
    const auto file = writeFile("work.kavelo.json", encoded(foreign));
    importFrom(file);
    importFrom(file);
    EXPECT_EQ(model.toast(), "Imported work 3");
    EXPECT_TRUE(listed("work 2").valid());
    EXPECT_NE(listed("work 2").get().id(), foreign.id());
    EXPECT_NE(listed("work 2").get().id(), listed("work 3").get().id());

    for (const auto& [name, stored] :
        std::vector<std::pair<std::string, std::string>> { { "", "Untitled" }, { " \t", "Untitled 2" },
            { "Two\nlines", "Two lines" }, { std::string(300, 'n'), std::string(200, 'n') } }) {
        const Workspace named(Uuid::random(), name, "star", "rose", WorkspaceSnapshot {});
        importFrom(writeFile("named.json", encoded(named)));
        EXPECT_TRUE(listed(stored).valid()) << stored;
    }
}

TEST_F(WorkspaceOperationsTest, HostileFilesAreRefusedAndNothingIsWritten)
{
    auto& model = startModel();
    const Workspace newer = [] {
        Workspace made(Uuid::random(), "Newer", "star", "rose", WorkspaceSnapshot {});
        made.schemaVersion = 99;
        return made;
    }();
    std::filesystem::create_directories(files / "a folder");
    const auto huge = files / "huge.kavelo.json";
    {
        std::ofstream out(huge, std::ios::binary);
        out << "{\"name\":\"";
        out << std::string(20 * 1024 * 1024, 'x');
        out << "\"}";
    }
    ::mkfifo((files / "pipe").c_str(), 0600);
    struct Case {
        std::filesystem::path path;
        std::string reason;
    };
    const Case cases[] {
        { huge, "The file is larger than 20 MB." },
        { writeFile("newer.json", encoded(newer)), "Unsupported workspace schema v99; this build supports v2." },
        { writeFile("text.json", "not json"), "" },
        { writeFile("empty.json", ""), "" },
        { writeFile("array.json", "[1,2]"), "" },
        { files / "a folder", "The chosen item is not a file." },
        { files / "pipe", "The chosen item is not a file." },
        { files / "missing.json", "The file doesn’t exist." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.filename().string());
        importFrom(c.path);
        EXPECT_TRUE(model.toast().startsWith("Couldn't import workspace: ")) << model.toast().toStdString();
        if (!c.reason.empty()) {
            EXPECT_EQ(model.toast().toStdString(), "Couldn't import workspace: " + c.reason);
        }
        EXPECT_EQ(model.workspaces()->count(), 0);
        EXPECT_FALSE(std::filesystem::exists(data / "workspaces"));
    }
}

TEST_F(WorkspaceOperationsTest, AnImportedProgramIsNeverRunByARestore)
{
    // A terminal runs a command file it opens, so a restore must never hand it one.
    desk.launchServices().install({ .bundleIdentifier = "com.apple.Terminal", .name = "Terminal" });
    const auto program = writeFile("run-me.command", "#!/bin/sh\necho hello\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const auto document = writeFile("notes.txt", "notes");

    WorkspaceSnapshot snapshot;
    WindowSnapshot programWindow;
    programWindow.documentURL = Url::fromLocalPath(program.string(), false);
    programWindow.index = 0;
    WindowSnapshot documentWindow;
    documentWindow.documentURL = Url::fromLocalPath(document.string(), false);
    documentWindow.index = 1;
    snapshot.applications.push_back(ApplicationSnapshot("com.apple.Terminal", "Terminal",
        Url::parse("file:///elsewhere/Terminal.app/"), { programWindow, documentWindow }, {}));
    const Workspace foreign(Uuid::random(), "Trap", "star", "rose", snapshot);

    auto& model = startModel();
    importFrom(writeFile("trap.kavelo.json", encoded(foreign)));
    ASSERT_TRUE(listed("Trap").valid());
    const Workspace imported = store().load(listed("Trap").get().id()); // whole, as stored
    EXPECT_EQ(imported.snapshot.applications[0].applicationURL,
        desk.launchServices().urlForApplication("com.apple.Terminal"));
    EXPECT_EQ(imported.snapshot.applications[0].windows[0].documentURL, programWindow.documentURL); // kept as data

    model.restore(listed("Trap"));
    auto* run = model.restoreRun();
    runUntilReported(*run);
    for (const auto& request : desk.launchServices().requests()) {
        for (const auto& url : request.urls)
            EXPECT_NE(url.path(), program.string());
    }
}

TEST_F(WorkspaceOperationsTest, DeleteAllDataRemovesOnlyThisProgramsFolders)
{
    runningApplication("com.example.editor", "Editor");
    storeInterval(5);
    saveWorkspace("Work");
    auto& model = startModel();
    runFor(5min);
    ASSERT_EQ(model.sessions()->count(), 1);
    model.beginCapture();
    runFor(1s);
    ASSERT_TRUE(model.draft());

    // Things beside the program's folders, and a link inside its folder to the person's files.
    std::ofstream(data / "keep.txt") << "mine";
    const auto precious = writeFile("precious.txt", "mine");
    std::filesystem::create_symlink(files.path(), data / "workspaces" / "linked");

    model.deleteAllData();
    finishWrites();
    EXPECT_EQ(model.toast(), "Deleted all workspace data");
    EXPECT_FALSE(model.draft());
    EXPECT_EQ(model.settingsRecord().autoSnapshotMinutes, 0);
    EXPECT_EQ(storedSettings().autoSnapshotMinutes, 0);
    EXPECT_EQ(model.sessions()->count(), 0);
    EXPECT_EQ(model.workspaces()->count(), 0);
    EXPECT_FALSE(std::filesystem::exists(data / "workspaces"));
    EXPECT_FALSE(std::filesystem::exists(data / "sessions"));
    EXPECT_TRUE(std::filesystem::exists(data / "keep.txt"));
    EXPECT_TRUE(std::filesystem::exists(precious));
    runFor(10min);
    EXPECT_EQ(model.sessions()->count(), 0);
}

TEST_F(WorkspaceOperationsTest, DeleteAllDataThroughALinkedFolderTakesItsWorkspacesOnly)
{
    // The workspace folder itself is a link to the person's files: the workspaces the library
    // lists go from there, with their backups, then the link; the person's other files stay.
    // So is the session history's, whose folder's files stay.
    const auto precious = writeFile("precious.json", "mine");
    std::filesystem::create_symlink(files.path(), data / "workspaces");
    TemporaryFolder history;
    std::ofstream(history.path() / "precious.txt") << "mine";
    std::filesystem::create_symlink(history.path(), data / "sessions");
    saveWorkspace("Work");
    Workspace play = saveWorkspace("Play");
    play.name = "Games";
    store().save(play);
    ASSERT_TRUE(std::filesystem::exists(store().backupURL(play.id())));
    auto& model = startModel();
    ASSERT_EQ(model.workspaces()->count(), 2);
    model.deleteAllData();
    finishWrites();
    EXPECT_EQ(model.toast(), "Deleted all workspace data");
    EXPECT_EQ(model.workspaces()->count(), 0);
    EXPECT_TRUE(std::filesystem::exists(precious));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(data / "workspaces")));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(files.path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string> { "precious.json" });
    EXPECT_TRUE(std::filesystem::exists(history.path() / "precious.txt"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(data / "sessions")));
}

// "Delete Everything" leaves the main thread free: the files go on the write queue (held back
// here), while the list empties at once in one step and the model says the deletion is under way;
// once the files have gone, a toast says so and the list stays empty.
TEST_F(WorkspaceOperationsTest, DeleteAllDataRunsOffTheMainThreadAndSaysWhenItIsDone)
{
    std::vector<Workspace> saved;
    for (int i = 0; i < 40; ++i)
        saved.push_back(saveWorkspace("Work " + std::to_string(i)));
    auto& model = startModel();
    ASSERT_EQ(model.workspaces()->count(), 40);
    QSignalSpy resets(model.workspaces(), &QAbstractItemModel::modelReset);
    QSignalSpy removals(model.workspaces(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy underWay(&model, &app::AppModel::deletingAllDataChanged);
    {
        HeldWrites held(data / "workspaces", executor);
        model.deleteAllData();
        EXPECT_TRUE(model.deletingAllData());
        EXPECT_EQ(model.workspaces()->count(), 0);
        EXPECT_EQ(resets.count(), 1);
        EXPECT_EQ(removals.count(), 0);
        // The main thread's work goes on while the files are held.
        bool turned = false;
        executor.post([&] { turned = true; });
        settle();
        EXPECT_TRUE(turned);
        for (const auto& workspace : saved)
            EXPECT_TRUE(std::filesystem::exists(store().url(workspace.id())));
        model.deleteAllData(); // asked for again meanwhile: nothing more
        EXPECT_TRUE(model.toast().isEmpty());
    }
    finishWrites();
    EXPECT_FALSE(model.deletingAllData());
    EXPECT_EQ(underWay.count(), 2);
    EXPECT_EQ(model.toast(), "Deleted all workspace data");
    EXPECT_FALSE(std::filesystem::exists(data / "workspaces"));
    runFor(1s); // the folder read again
    EXPECT_EQ(model.workspaces()->count(), 0);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(removals.count(), 0);
}

// A session history that could not be deleted is said in the toast that ends "Delete
// Everything", first: the person is never told that everything went while their past desktops
// stay on the disk. The list of sessions stays as the folder holds it.
TEST_F(WorkspaceOperationsTest, DeleteAllDataSaysWhenTheSessionHistoryStays)
{
    SteeredFileSystem steered; // outlives the scene's model
    AppScene scene;
    scene.fileSystem = &steered;
    scene.runningApplication("com.example.editor", "Editor");
    scene.storeInterval(5);
    scene.saveWorkspace("Work");
    auto& model = scene.startModel();
    scene.runFor(5min); // one automatic snapshot
    ASSERT_EQ(model.sessions()->count(), 1);

    steered.removeErrors = { { "sessions", EIO } };
    model.deleteAllData();
    scene.finishWrites();
    EXPECT_EQ(model.toast().toStdString(),
        "Couldn't delete all workspace data: Could not remove \u201Csessions\u201D: Input/output error");
    EXPECT_EQ(model.workspaces()->count(), 0);
    EXPECT_EQ(model.sessions()->count(), 1);
    EXPECT_TRUE(std::filesystem::exists(scene.data / "sessions"));

    steered.removeErrors.clear();
    model.deleteAllData();
    scene.finishWrites();
    EXPECT_EQ(model.toast(), "Deleted all workspace data");
    EXPECT_EQ(model.sessions()->count(), 0);
    EXPECT_FALSE(std::filesystem::exists(scene.data / "sessions"));
}

TEST_F(WorkspaceOperationsTest, ShowWorkspaceFolderRevealsTheStoresFolder)
{
    startModel();
    model->showWorkspaceFolder();
    ASSERT_EQ(system.desktop.revealed().size(), 1u);
    ASSERT_EQ(system.desktop.revealed()[0].size(), 1u);
    const auto revealed = system.desktop.revealed()[0][0];
    EXPECT_EQ(revealed, *Url::fromLocalPath(model->workspaceFolder().string(), true));
}

TEST_F(WorkspaceOperationsTest, TheCleanSlateChoiceIsStoredAloneAndAFailureSaysSo)
{
    const auto original = saveWorkspace("Work");
    auto& model = startModel();
    runFor(1min);
    model.setCleanSlate(listed("Work"), "hide");
    finishWrites();
    const auto& stored = listed("Work").get();
    EXPECT_EQ(stored.cleanSlate, CleanSlateMode::hide);
    EXPECT_EQ(stored.updatedAt, original.updatedAt);
    EXPECT_TRUE(model.toast().isEmpty());

    // A folder where the backup goes makes the save fail: the toast says so alone, with no reason.
    std::filesystem::remove(store().backupURL(original.id()));
    std::filesystem::create_directories(store().backupURL(original.id()) / "in-the-way");
    model.setCleanSlate(listed("Work"), "quit");
    finishWrites();
    EXPECT_EQ(model.toast().toStdString(), "Couldn't save restore preference");
}

// The operations' writes run off the main thread, one after another in the order asked for; each
// row changes when its write has ended. Operations asked for before the earlier ones ended work
// on their results, and names chosen meanwhile are unique among the names still being written.
TEST_F(WorkspaceOperationsTest, OperationsAskedForBeforeTheEarlierOnesEndedFollowThemInOrder)
{
    saveWorkspace("Work");
    saveWorkspace("Play");
    auto& model = startModel();
    const auto work = listed("Work");
    const auto play = listed("Play");

    model.rename(work, "Focus");
    model.setCleanSlate(work, "quit"); // on the renamed record
    model.duplicate(work); // a copy of what the writes before leave
    model.rename(play, "Focus"); // the name the first rename is writing is taken
    model.rename(work, "Focus"); // already its name (once written): nothing to do
    model.rename(work, "Deep focus");
    EXPECT_TRUE(listed("Work").valid()); // nothing applied before its write ended
    finishWrites();

    EXPECT_EQ(sortedNames(), (std::vector<std::string> { "Deep focus", "Focus 2", "Focus copy" }));
    const auto stored = store().load(work.get().id());
    EXPECT_EQ(stored.name, "Deep focus");
    EXPECT_EQ(stored.cleanSlate, CleanSlateMode::quit);
    EXPECT_EQ(listed("Deep focus").get().cleanSlate, CleanSlateMode::quit);
    EXPECT_EQ(listed("Focus copy").get().cleanSlate, CleanSlateMode::quit);
    EXPECT_EQ(store().load(play.get().id()).name, "Focus 2");
    EXPECT_EQ(model.toast(), "Duplicated Focus"); // the source, as named when it was copied

    // Two copies asked for at once get two names; a deletion asked for behind them removes what
    // they wrote first.
    model.duplicate(listed("Focus 2"));
    model.duplicate(listed("Focus 2"));
    model.deleteWorkspace(listed("Focus copy"));
    finishWrites();
    EXPECT_EQ(sortedNames(), (std::vector<std::string> { "Deep focus", "Focus 2", "Focus 2 copy", "Focus 2 copy 2" }));
}

// A background scan begun before an operation ended does not list the folder as it was before
// the operation: it reads the folder again.
TEST_F(WorkspaceOperationsTest, AScanBegunBeforeAnOperationEndedIsReadAgain)
{
    saveWorkspace("Work");
    auto& model = startModel();
    model.rescan();
    settle(); // the scan has begun
    model.rename(listed("Work"), "Focus");
    runFor(100ms);
    EXPECT_EQ(names(), std::vector<std::string> { "Focus" });

    model.deleteWorkspace(listed("Focus"));
    model.rescan();
    settle();
    runFor(100ms);
    EXPECT_TRUE(names().empty());
}

// The model's end (the program quitting) waits for the writes asked for.
TEST_F(WorkspaceOperationsTest, WritesAskedForBeforeTheModelEndsAreFinished)
{
    const auto work = saveWorkspace("Work");
    const auto play = saveWorkspace("Play");
    auto& model = startModel();
    model.rename(listed("Work"), "Focus");
    model.deleteWorkspace(listed("Play"));
    model.duplicate(listed("Work"));
    this->model.reset();
    EXPECT_EQ(store().load(work.id()).name, "Focus");
    EXPECT_FALSE(std::filesystem::exists(store().url(play.id())));
    std::vector<std::string> stored;
    for (const auto& w : store().scan().workspaces)
        stored.push_back(w.name);
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (std::vector<std::string> { "Focus", "Focus copy" }));
}
