// The computer's own file system writing a file whole: in a real temporary folder, with names as
// long as the file system takes, and with writes that fail or whose process is killed half-way.
#include "engine/store/FileSystem.h"

#include "base/Error.h"
#include "support/FileSizeLimit.h"
#include "support/StoreSamples.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kavelo;
using namespace kavelo::testing;

namespace {

// The folder's entries and their content (its size when longer than a line).
std::map<std::string, std::string> entries(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const std::string content = bytes.str();
        out[entry.path().filename().string()]
            = content.size() <= 64 ? content : std::to_string(content.size()) + " bytes";
    }
    return out;
}

std::string repeated(std::string_view piece, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

} // namespace

// A name of 255 bytes, the longest the file system takes, is written, new or over an older file,
// and the folder then holds that one file: the temporary's name does not grow with the file's.
TEST(AtomicWrite, TheLongestNameTheFileSystemTakesIsWrittenAloneInItsFolder)
{
    const struct {
        const char* kind;
        std::string name;
    } cases[] {
        { "ASCII", repeated("w", 255 - 12) + ".kavelo.json" },
        { "CJK", repeated("\u6F22", 81) + ".kavelo.json" }, // 243 + 12 bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_EQ(c.name.size(), 255u);
        TemporaryFolder folder;
        FileSystem::real().writeAtomically(folder / c.name, "first");
        EXPECT_EQ(entries(folder.path()), (std::map<std::string, std::string> { { c.name, "first" } }));
        FileSystem::real().writeAtomically(folder / c.name, "second");
        EXPECT_EQ(entries(folder.path()), (std::map<std::string, std::string> { { c.name, "second" } }));
    }
}

// A write that fails half-way, or whose process is killed half-way, leaves the folder as it was:
// the older file whole and nothing beside it. The failure names the file written, never a
// temporary.
TEST(AtomicWrite, AWriteThatFailsOrIsKilledHalfWayLeavesNothingBehind)
{
    TemporaryFolder folder;
    const auto file = folder / "Work.kavelo.json";
    FileSystem::real().writeAtomically(file, "older");
    const std::string larger(64 * 1024, 'x');

    {
        const FileSizeLimit limit(4096);
        const Error error = errorOf([&] { FileSystem::real().writeAtomically(file, larger); });
        EXPECT_EQ(error.code(), EFBIG);
        EXPECT_EQ(error.description(), "Could not write \u201CWork.kavelo.json\u201D: File too large");
    }
    EXPECT_EQ(entries(folder.path()), (std::map<std::string, std::string> { { "Work.kavelo.json", "older" } }));

    // The child process is ended by the signal of the same limit in the middle of its write.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit noCore { 0, 0 };
        ::setrlimit(RLIMIT_CORE, &noCore);
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit { 4096, 4096 };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            FileSystem::real().writeAtomically(file, larger);
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(entries(folder.path()), (std::map<std::string, std::string> { { "Work.kavelo.json", "older" } }));
}

// An ordinary user (no privilege to link a descriptor itself) writes the same way: a new file and
// one over an older file, nothing beside them.
TEST(AtomicWrite, AnOrdinaryUserWritesTheSameWay)
{
    TemporaryFolder folder;
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
    FileSystem::real().writeAtomically(folder / "older.json", "older");
    std::filesystem::permissions(folder / "older.json", std::filesystem::perms::all);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        try {
            FileSystem::real().writeAtomically(folder / "new.json", "new");
            FileSystem::real().writeAtomically(folder / "older.json", "newer");
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(entries(folder.path()),
        (std::map<std::string, std::string> { { "new.json", "new" }, { "older.json", "newer" } }));
}
