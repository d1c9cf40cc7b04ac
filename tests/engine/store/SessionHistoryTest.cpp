#include "engine/store/SessionHistory.h"

#include "base/Clock.h"
#include "engine/store/Store.h"
#include "support/FakeFileSystem.h"
#include "support/StoreSamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <set>

using namespace kavelo;
using namespace kavelo::testing;
using Op = FakeFileSystem::Op;

namespace {

const std::filesystem::path sessions = "/home/demo/.local/share/Kavelo/sessions";
const std::string latestName = "03cc17f4-4eaf-47bb-9f08-13a4854d3f71.json";

// Runs with the local time zone set to `zone` (POSIX form) and puts the old one back afterwards.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_old)
            ::setenv("TZ", m_old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> m_old;
};

class SessionHistoryTest : public ::testing::Test {
protected:
    ManualClock clock { at("2025-03-04T08:20:00Z") };
    ScopedClock installed { clock };
    ScopedTimeZone utc { "UTC" };
    FakeFileSystem fs;
    SessionHistory history { sessions, fs };

    // The snapshot captured at `time`, with the first window moved `offset` points to the right.
    WorkspaceSnapshot session(const char* time, double offset = 0)
    {
        WorkspaceSnapshot s = snapshot(time);
        s.applications[0].windows[0].frame.origin.x += offset;
        return s;
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const auto& workspace : history.list())
            result.push_back(workspace.name);
        return result;
    }
};

} // namespace

TEST_F(SessionHistoryTest, TheFirstSaveWritesTheLatestRecordAlone)
{
    EXPECT_TRUE(history.list().empty());
    EXPECT_TRUE(history.save(session("2025-03-04T08:15:12Z")));
    EXPECT_TRUE(fs.hasDirectory(sessions));
    EXPECT_EQ(fs.fileNames(sessions), std::vector<std::string> { latestName });

    const std::vector<Workspace> list = history.list();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id(), SessionHistory::latestID);
    EXPECT_EQ(list[0].id().toString(), "03CC17F4-4EAF-47BB-9F08-13A4854D3F71");
    EXPECT_EQ(list[0].name, "Last session");
    EXPECT_EQ(list[0].icon, "clock.arrow.circlepath");
    EXPECT_EQ(list[0].color, "sky");
    EXPECT_EQ(list[0].createdAt, at("2025-03-04T08:20:00Z"));
    EXPECT_EQ(list[0].updatedAt, at("2025-03-04T08:15:12Z"));
    EXPECT_FALSE(list[0].lastRestoredAt);
    EXPECT_FALSE(list[0].cleanSlate);
}

TEST_F(SessionHistoryTest, AnUnchangedSessionIsNotWrittenAgain)
{
    // Each variant holds the same session as the base.
    struct Case {
        const char* what;
        std::function<void(WorkspaceSnapshot&)> change;
    };
    const std::vector<Case> cases {
        { "nothing", [](WorkspaceSnapshot&) {} },
        { "capture time and notes",
            [](WorkspaceSnapshot& s) {
                s.capturedAt = at("2025-03-04T09:00:00Z") + std::chrono::milliseconds(250);
                s.notes = std::vector<std::string> { "Chrome: 1 window skipped" };
            } },
        { "order of applications", [](WorkspaceSnapshot& s) { std::swap(s.applications[0], s.applications[1]); } },
        { "order and indices of windows",
            [](WorkspaceSnapshot& s) {
                auto& windows = s.applications[0].windows;
                std::swap(windows[0], windows[1]);
                windows[0].index = 7;
                windows[1].index = 3;
            } },
        { "order and links of context windows",
            [](WorkspaceSnapshot& s) {
                auto& context = s.applications[1].context->windows;
                std::swap(context[0], context[1]);
                context[0].sourceWindowIndex = 5;
                context[1].sourceWindowIndex = std::nullopt;
                context[1].sourceWindowID = 4;
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeFileSystem disk;
        SessionHistory sessionHistory(sessions, disk);
        WorkspaceSnapshot base = session("2025-03-04T08:15:12Z");
        base.applications[1].context->windows.push_back(ContextWindow(1, 2, { url("http://a.example/") }));
        ASSERT_TRUE(sessionHistory.save(base));
        disk.clearLog();
        WorkspaceSnapshot same = base;
        c.change(same);
        EXPECT_FALSE(sessionHistory.save(same));
        EXPECT_TRUE(disk.log().empty());
        EXPECT_EQ(sessionHistory.list().size(), 1u);
    }
}

TEST_F(SessionHistoryTest, ACaptureIsComparedInTheFormItsFileReadsBackIn)
{
    // What a read of the file changes: unfolded native tabs are folded, browser context keeps only
    // web addresses, and the capture time loses its fraction of a second.
    WorkspaceSnapshot capture = session("2025-03-04T08:15:12Z");
    capture.capturedAt = capture.capturedAt + std::chrono::milliseconds(600);
    capture.applications.push_back(ApplicationSnapshot("com.apple.Terminal", "Terminal", std::nullopt,
        { window("build", Rect(0, 0, 640, 400), 0), window("logs", Rect(0, 0, 640, 400), 1) }, std::nullopt));
    capture.applications[1].context->windows[0].urls.push_back(url("chrome://newtab/"));

    EXPECT_TRUE(history.save(capture));
    fs.clearLog();
    EXPECT_FALSE(history.save(capture));
    EXPECT_FALSE(history.save(capture));
    EXPECT_TRUE(fs.log().empty());
    EXPECT_EQ(history.list().size(), 1u);
}

TEST_F(SessionHistoryTest, AChangedSessionArchivesTheFormerOne)
{
    struct Case {
        const char* what;
        std::function<void(WorkspaceSnapshot&)> change;
    };
    const std::vector<Case> cases {
        { "moved by one point", [](WorkspaceSnapshot& s) { s.applications[0].windows[0].frame.origin.y += 1; } },
        { "resized", [](WorkspaceSnapshot& s) { s.applications[0].windows[1].frame.size.width -= 1; } },
        { "retitled", [](WorkspaceSnapshot& s) { s.applications[0].windows[0].title = "notes.md"; } },
        { "a tab added",
            [](WorkspaceSnapshot& s) {
                s.applications[0].windows[0].tabs
                    = std::vector<TabSnapshot> { { "a", std::nullopt }, { "b", std::nullopt } };
            } },
        { "an address added",
            [](WorkspaceSnapshot& s) {
                s.applications[1].context->windows[0].urls.push_back(url("https://c.example/"));
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeFileSystem disk;
        SessionHistory sessionHistory(sessions, disk);
        ASSERT_TRUE(sessionHistory.save(session("2025-03-04T08:15:12Z")));
        WorkspaceSnapshot changed = session("2025-03-04T08:45:00Z");
        c.change(changed);
        EXPECT_TRUE(sessionHistory.save(changed));

        const std::vector<Workspace> list = sessionHistory.list();
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].id(), SessionHistory::latestID);
        EXPECT_EQ(list[0].updatedAt, at("2025-03-04T08:45:00Z"));
        EXPECT_EQ(list[1].name, "Last session (08:15)");
        EXPECT_EQ(list[1].icon, "square.stack.3d.up");
        EXPECT_EQ(list[1].color, "sky");
        EXPECT_EQ(list[1].createdAt, list[0].createdAt);
        EXPECT_EQ(list[1].updatedAt, at("2025-03-04T08:15:12Z"));
        EXPECT_EQ(
            SessionHistory::signature(list[1].snapshot), SessionHistory::signature(session("2025-03-04T08:15:12Z")));
        // The latest record's backup (the former record) is gone.
        EXPECT_FALSE(disk.contents(sessions / (latestName + ".bak")));
    }
}

TEST_F(SessionHistoryTest, KeepsTheLatestRecordAndFourArchives)
{
    const char* times[] = { "2025-03-04T08:00:00Z", "2025-03-04T08:10:00Z", "2025-03-04T08:20:00Z",
        "2025-03-04T08:30:00Z", "2025-03-04T08:40:00Z", "2025-03-04T08:50:00Z" };
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(history.save(session(times[i], i)));
    EXPECT_EQ(names(),
        (std::vector<std::string> { "Last session", "Last session (08:40)", "Last session (08:30)",
            "Last session (08:20)", "Last session (08:10)" }));
    EXPECT_EQ(fs.fileNames(sessions).size(), 5u);
}

TEST_F(SessionHistoryTest, TheLatestRecordComesFirstAndSurvivesPruningWhateverTheClock)
{
    // Each capture is older than the one before: the clock was set back between them.
    const char* times[] = { "2025-03-04T08:50:00Z", "2025-03-04T08:40:00Z", "2025-03-04T08:30:00Z",
        "2025-03-04T08:20:00Z", "2025-03-04T08:10:00Z", "2025-03-04T08:00:00Z", "2025-03-04T07:50:00Z" };
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(history.save(session(times[i], i)));
        const std::vector<Workspace> list = history.list();
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list[0].id(), SessionHistory::latestID);
        EXPECT_EQ(list[0].updatedAt, at(times[i]));
        EXPECT_LE(list.size(), 5u);
    }
}

// The clock was an hour ahead for a while, then set right: the sessions captured since are dated
// before the ones captured meanwhile, yet they are the newest, and the pruning keeps them; the
// archives dated after the session saved are the ones that go first.
TEST_F(SessionHistoryTest, TheSessionsCapturedAfterTheClockWasSetBackAreKept)
{
    const char* times[]
        = { "2025-03-04T09:00:00Z", "2025-03-04T09:10:00Z", "2025-03-04T09:20:00Z", "2025-03-04T09:30:00Z",
              "2025-03-04T09:40:00Z", "2025-03-04T08:00:00Z", "2025-03-04T08:10:00Z", "2025-03-04T08:20:00Z" };
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(history.save(session(times[i], i)));
    std::vector<std::string> kept = names();
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept,
        (std::vector<std::string> { "Last session", "Last session (08:00)", "Last session (08:10)",
            "Last session (09:30)", "Last session (09:40)" }));
}

TEST_F(SessionHistoryTest, ARetriedSaveAddsNoSecondArchive)
{
    ASSERT_TRUE(history.save(session("2025-03-04T08:15:12Z")));
    // The new latest record cannot be written (its temporary file is named after its identifier),
    // nor the archive each attempt adds removed again: it stays, and no attempt adds another.
    fs.failWhen(
        Op::writeAtomically, [](const std::string& name) { return name.starts_with(".03cc17f4"); }, ENOSPC);
    fs.failWhen(
        Op::remove, [](const std::string& name) { return !name.starts_with("03cc17f4"); }, EACCES);
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_THROW((void)history.save(session("2025-03-04T08:45:00Z", 5)), Error);
    EXPECT_EQ(names(), (std::vector<std::string> { "Last session", "Last session (08:15)" }));

    fs.clearFailures();
    EXPECT_TRUE(history.save(session("2025-03-04T08:45:00Z", 5)));
    EXPECT_EQ(names(), (std::vector<std::string> { "Last session", "Last session (08:15)" }));
    EXPECT_EQ(history.list()[0].updatedAt, at("2025-03-04T08:45:00Z"));
}

TEST_F(SessionHistoryTest, ASessionThatCannotBeWrittenChangesNothing)
{
    WorkspaceSnapshot broken = session("2025-03-04T08:45:00Z");
    broken.displays[0].scale = std::numeric_limits<double>::infinity();
    EXPECT_THROW((void)history.save(broken), Error);
    EXPECT_TRUE(fs.log().empty());

    ASSERT_TRUE(history.save(session("2025-03-04T08:15:12Z")));
    fs.clearLog();
    EXPECT_THROW((void)history.save(broken), Error);
    EXPECT_TRUE(fs.log().empty());
    EXPECT_EQ(history.list().size(), 1u);
}

// A newer build's latest record (and its backup) is never replaced or removed: the save fails
// with its unsupported-schema text and writes nothing.
TEST_F(SessionHistoryTest, ALatestRecordFromANewerBuildIsNeverReplaced)
{
    ASSERT_TRUE(history.save(session("2025-03-04T08:15:12Z")));
    ASSERT_TRUE(history.save(session("2025-03-04T08:30:00Z", 5)));
    std::string newer = *fs.contents(sessions / latestName);
    newer.replace(newer.find("\"schemaVersion\" : 2"), 19, "\"schemaVersion\" : 3");
    fs.put(sessions / latestName, newer);
    fs.put(sessions / (latestName + ".bak"), "the newer build's backup");
    fs.clearLog();

    const Error error = errorOf([&] { (void)history.save(session("2025-03-04T08:45:00Z", 9)); });
    EXPECT_EQ(error.description(), "Unsupported workspace schema v3; this build supports v2.");
    EXPECT_TRUE(fs.log().empty());
    EXPECT_EQ(fs.contents(sessions / latestName), newer);
    EXPECT_EQ(fs.contents(sessions / (latestName + ".bak")), "the newer build's backup");
}

// Only regular files are ever removed: a folder under a record's name, beside a backup that a
// scan could read, is neither listed nor pruned, and both stay.
TEST_F(SessionHistoryTest, AFolderNamedLikeARecordIsNeverRemoved)
{
    const std::string name = "11111111-2222-4333-8444-555555555555.json";
    fs.createDirectories(sessions / name);
    const std::string backup
        = Store::encode(workspace("Old", "2020-01-01T00:00:00Z", uuid("11111111-2222-4333-8444-555555555555")));
    fs.put(sessions / (name + ".bak"), backup);
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(history.save(session("2025-03-04T08:15:12Z", i)));
    EXPECT_EQ(history.list().size(), 5u);
    EXPECT_TRUE(fs.hasDirectory(sessions / name));
    EXPECT_EQ(fs.contents(sessions / (name + ".bak")), backup);
}

TEST_F(SessionHistoryTest, FailuresArePassedOn)
{
    ASSERT_TRUE(history.save(session("2025-03-04T08:00:00Z")));
    // The archive cannot be written: nothing else is.
    fs.failWhen(
        Op::writeAtomically, [](const std::string& name) { return !name.starts_with(".03cc17f4"); }, EIO);
    EXPECT_EQ(errorOf([&] { (void)history.save(session("2025-03-04T08:10:00Z", 1)); }).code(), EIO);
    EXPECT_EQ(names(), std::vector<std::string> { "Last session" });
    fs.clearFailures();

    // Pruning fails once the new record is written: the session is saved, the save answers with
    // the failure, the fifth archive stays, and the next save, even of the same session, takes the
    // count back to four.
    const char* times[] = { "2025-03-04T08:10:00Z", "2025-03-04T08:20:00Z", "2025-03-04T08:30:00Z",
        "2025-03-04T08:40:00Z", "2025-03-04T08:50:00Z" };
    for (int i = 0; i < 5; ++i) {
        const SessionHistory::Saved saved = history.save(session(times[i], i + 1));
        ASSERT_TRUE(saved.written);
        EXPECT_FALSE(saved.pruneFailure);
    }
    fs.failWhen(
        Op::remove, [](const std::string& name) { return !name.starts_with("03cc17f4"); }, EACCES);
    const SessionHistory::Saved saved = history.save(session("2025-03-04T09:00:00Z", 6));
    EXPECT_TRUE(saved.written);
    ASSERT_TRUE(saved.pruneFailure);
    EXPECT_EQ(saved.pruneFailure->code(), EACCES);
    EXPECT_EQ(history.list().size(), 6u);
    EXPECT_EQ(history.list()[0].updatedAt, at("2025-03-04T09:00:00Z"));
    // Still failing, the same session again: nothing written, the failure told again.
    const SessionHistory::Saved again = history.save(session("2025-03-04T09:00:00Z", 6));
    EXPECT_FALSE(again.written);
    ASSERT_TRUE(again.pruneFailure);
    EXPECT_EQ(again.pruneFailure->code(), EACCES);
    fs.clearFailures();
    const SessionHistory::Saved retried = history.save(session("2025-03-04T09:00:00Z", 6));
    EXPECT_FALSE(retried.written);
    EXPECT_FALSE(retried.pruneFailure);
    EXPECT_EQ(history.list().size(), 5u);
    EXPECT_EQ(history.list()[0].updatedAt, at("2025-03-04T09:00:00Z"));
}

// The archives on disk, whatever state a save stopped in: files named like a workspace, other than
// the latest record's (backups and hidden temporary files are no archives).
std::size_t archivesOnDisk(const FakeFileSystem& disk)
{
    std::size_t count = 0;
    for (const auto& name : disk.fileNames(sessions)) {
        if (name.ends_with(".json") && !name.starts_with(".") && name != latestName)
            ++count;
    }
    return count;
}

// The sessions the history holds, by capture time: the latest record's and the archives'.
std::set<Timestamp> sessionsHeld(const SessionHistory& history)
{
    std::set<Timestamp> times;
    for (const auto& workspace : history.list())
        times.insert(workspace.updatedAt);
    return times;
}

// Four archives are there. A save that stops after any step (a crash) loses no session: the
// latest record and the four archives before it are all still there, beside at most a fifth
// archive, which the next save removes. A save whose write of the latest record fails (a full
// disk) changes nothing.
TEST_F(SessionHistoryTest, NoSessionIsLostWhenASaveStopsHalfWayOrFails)
{
    const char* times[] = { "2025-03-04T08:00:00Z", "2025-03-04T08:10:00Z", "2025-03-04T08:20:00Z",
        "2025-03-04T08:30:00Z", "2025-03-04T08:40:00Z" };
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(history.save(session(times[i], i)));
    ASSERT_EQ(archivesOnDisk(fs), 4u);
    const FakeFileSystem full = fs;
    const std::vector<std::string> before = names();
    const std::set<Timestamp> heldBefore = sessionsHeld(history);
    const std::vector<std::string> after { "Last session", "Last session (08:40)", "Last session (08:30)",
        "Last session (08:20)", "Last session (08:10)" };

    bool completed = false;
    for (int steps = 0; !completed; ++steps) {
        ASSERT_LT(steps, 50);
        SCOPED_TRACE("stopped after " + std::to_string(steps) + " steps");
        fs = full;
        fs.crashAfter(steps);
        try {
            completed = history.save(session("2025-03-04T08:50:00Z", 9)).written;
        } catch (const SimulatedCrash&) {
        }
        fs.restart();
        EXPECT_LE(archivesOnDisk(fs), 5u);
        const std::set<Timestamp> held = sessionsHeld(history);
        if (history.list()[0].updatedAt == at("2025-03-04T08:40:00Z")) {
            EXPECT_TRUE(std::includes(held.begin(), held.end(), heldBefore.begin(), heldBefore.end()));
        } else {
            EXPECT_EQ(history.list()[0].updatedAt, at("2025-03-04T08:50:00Z"));
            for (int i = 1; i < 5; ++i)
                EXPECT_TRUE(held.contains(at(times[i]))) << times[i];
        }
        // The next save, of the same session, ends with the latest record and four archives.
        (void)history.save(session("2025-03-04T08:50:00Z", 9));
        EXPECT_EQ(names(), after);
        EXPECT_EQ(archivesOnDisk(fs), 4u);
    }

    fs = full;
    fs.failWhen(
        Op::writeAtomically, [](const std::string& name) { return name.starts_with(".03cc17f4"); }, ENOSPC);
    EXPECT_EQ(errorOf([&] { (void)history.save(session("2025-03-04T08:50:00Z", 9)); }).code(), ENOSPC);
    EXPECT_EQ(names(), before);
    EXPECT_EQ(sessionsHeld(history), heldBefore);
    fs.clearFailures();
    ASSERT_TRUE(history.save(session("2025-03-04T08:50:00Z", 9)));
    EXPECT_EQ(names(), after);
}

TEST_F(SessionHistoryTest, ArchiveNamesUseTheLocalTimeAndMayRepeat)
{
    EXPECT_EQ(SessionHistory::archiveName(at("2025-03-04T08:15:59Z")), "Last session (08:15)");
    EXPECT_EQ(SessionHistory::archiveName(at("2025-03-04T23:05:00Z")), "Last session (23:05)");
    {
        const ScopedTimeZone india("<+0530>-5:30");
        EXPECT_EQ(SessionHistory::archiveName(at("2025-03-04T08:15:12Z")), "Last session (13:45)");
        EXPECT_EQ(SessionHistory::archiveName(at("2025-03-04T20:00:00Z")), "Last session (01:30)");
    }

    // Two sessions within one minute bear the same name, with different identifiers.
    ASSERT_TRUE(history.save(session("2025-03-04T08:15:10Z", 0)));
    ASSERT_TRUE(history.save(session("2025-03-04T08:15:40Z", 1)));
    ASSERT_TRUE(history.save(session("2025-03-04T08:16:00Z", 2)));
    const std::vector<Workspace> list = history.list();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].name, "Last session (08:15)");
    EXPECT_EQ(list[2].name, "Last session (08:15)");
    EXPECT_NE(list[1].id(), list[2].id());
}

TEST_F(SessionHistoryTest, DeleteAllRemovesTheFolder)
{
    history.deleteAll();
    EXPECT_TRUE(history.list().empty());

    ASSERT_TRUE(history.save(session("2025-03-04T08:00:00Z")));
    ASSERT_TRUE(history.save(session("2025-03-04T08:10:00Z", 1)));
    history.deleteAll();
    EXPECT_FALSE(fs.hasDirectory(sessions));
    EXPECT_TRUE(history.list().empty());

    ASSERT_TRUE(history.save(session("2025-03-04T08:00:00Z")));
    fs.failWhen(
        Op::removeRecursively, [](const std::string&) { return true; }, EBUSY);
    EXPECT_EQ(errorOf([&] { history.deleteAll(); }).code(), EBUSY);
    EXPECT_EQ(history.list().size(), 1u);
}

TEST(SessionSignature, SortsTextsByTheirComposedForm)
{
    // "é" written decomposed (e + combining acute) sorts as the composed U+00E9, after "f"; a
    // character beyond the Basic Multilingual Plane sorts after U+FF21 (by scalar value, not by
    // UTF-16 code unit).
    const std::string decomposed = "e\xCC\x81.app";
    const std::string emoji = "\xF0\x9F\x98\x80.app";
    const std::string fullwidth = "\xEF\xBC\xA1.app";
    WorkspaceSnapshot s = snapshot();
    s.applications.clear();
    for (const auto& id : { emoji, decomposed, fullwidth, std::string("f.app") })
        s.applications.push_back(ApplicationSnapshot(id, id, std::nullopt, {}, std::nullopt));
    const std::string signature = SessionHistory::signature(s);
    const auto position = [&](const std::string& text) { return signature.find("\"bundleIdentifier\" : \"" + text); };
    EXPECT_LT(position("f.app"), position(decomposed));
    EXPECT_LT(position(decomposed), position(fullwidth));
    EXPECT_LT(position(fullwidth), position(emoji));

    // Context windows sort by their joined addresses the same way.
    WorkspaceSnapshot browser = snapshot();
    browser.applications[1].context->windows = { ContextWindow(0, 1, { url("https://b.example/") }),
        ContextWindow(1, 2, { url("https://a.example/"), url("https://z.example/") }) };
    const std::string sorted = SessionHistory::signature(browser);
    EXPECT_LT(sorted.find("a.example"), sorted.find("b.example"));
    EXPECT_EQ(sorted.find("sourceWindow"), std::string::npos);
}

TEST(SessionSignature, KeepsTheCapturedOrderOfEqualKeys)
{
    // One application captured twice: the two stay in their order.
    WorkspaceSnapshot s = snapshot();
    s.applications = { ApplicationSnapshot("com.example.same", "First", std::nullopt, {}, std::nullopt),
        ApplicationSnapshot("com.example.same", "Second", std::nullopt, {}, std::nullopt) };
    const std::string signature = SessionHistory::signature(s);
    EXPECT_LT(signature.find("\"First\""), signature.find("\"Second\""));
    std::swap(s.applications[0], s.applications[1]);
    EXPECT_NE(SessionHistory::signature(s), signature);
}
