#include "platform/process/ProcessScriptRunner.h"

#include "async/Async.h"
#include "async/VirtualExecutor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

// These tests run real child processes (small shell scripts that play the script host), so they
// wait in real time. Time-outs are kept short and no assertion depends on tight timing.

using namespace kavelo;
using namespace kavelo::platform;
using namespace std::chrono_literals;
using script::Reply;
using RealClock = std::chrono::steady_clock;

namespace {

std::size_t openDescriptors()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// Whether the process exists and has not ended (a zombie counts as ended).
bool isRunning(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z' && line[close + 2] != 'X';
}

// Not even a zombie is left: the process was waited for.
bool isGone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

template <class Condition> bool eventually(Condition condition, std::chrono::seconds limit = 20s)
{
    const auto deadline = RealClock::now() + limit;
    while (!condition()) {
        if (RealClock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class ProcessScriptRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kavelo-host-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // A runner whose script host is a shell script with `body`; "$DIR" in it names the test's
    // own directory, "$1" is "-e" and "$2" the script.
    std::shared_ptr<ProcessScriptRunner> host(const std::string& body, std::chrono::milliseconds grace = 2000ms,
        std::size_t maximumOutput = ProcessScriptRunner::Configuration().maximumOutput)
    {
        const std::filesystem::path path = m_dir / ("host" + std::to_string(m_hosts++));
        {
            std::ofstream file(path);
            file << "#!/bin/sh\nDIR='" << m_dir.string() << "'\n" << body << "\n";
        }
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return std::make_shared<ProcessScriptRunner>(
            ProcessScriptRunner::Configuration { path.string(), { "-e" }, grace, maximumOutput });
    }

    std::filesystem::path file(const std::string& name) const { return m_dir / name; }

    pid_t pidIn(const std::string& name) const
    {
        std::ifstream in(file(name));
        pid_t pid = 0;
        in >> pid;
        return pid;
    }

    std::filesystem::path m_dir;
    int m_hosts = 0;
};

struct Outcome {
    std::optional<Reply> reply;
    std::exception_ptr error;

    std::string failure() const
    {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const script::Failure& failure) {
            return failure.description();
        } catch (...) {
            return "<another error>";
        }
        return "<no error>";
    }
};

Outcome runOn(async::VirtualExecutor& executor, const std::shared_ptr<ProcessScriptRunner>& runner,
    const std::string& script, script::Seconds timeout)
{
    auto task = [&]() -> async::Task<Reply> { co_return co_await runner->run(script, timeout); };
    Outcome outcome;
    try {
        outcome.reply = executor.run(task());
    } catch (...) {
        outcome.error = std::current_exception();
    }
    return outcome;
}

} // namespace

TEST_F(ProcessScriptRunnerTest, RepliesWithTheHostsOutput)
{
    async::VirtualExecutor executor;
    const auto runner = host(R"(printf '%s\n%s\n' "$1" "$2"
printf 'a\tb\n\nc\t\td\n'
echo 'warnings on the error stream are ignored' >&2)");
    const Outcome outcome = runOn(executor, runner, "tell application \"Finder\" to say \"hi\"", 5s);
    ASSERT_TRUE(outcome.reply) << outcome.failure();
    EXPECT_EQ(*outcome.reply,
        (Reply { { "-e" }, { "tell application \"Finder\" to say \"hi\"" }, { "a", "b" }, {}, { "c", "d" } }));

    EXPECT_EQ(runOn(executor, host("exit 0"), "", 5s).reply, (Reply { {} })); // nothing printed: one empty row
    executor.runUntilIdle();
}

TEST_F(ProcessScriptRunnerTest, FailuresOfTheHost)
{
    async::VirtualExecutor executor;
    struct Case {
        std::string body;
        std::string failure;
    };
    const std::vector<Case> cases {
        { "echo partial; printf '  execution error: Not authorized. (-1743)\\n\\n' >&2; exit 1",
            "execution error: Not authorized. (-1743)" },
        { "exit 3", "" }, // nothing on the error stream
        { "printf 'https://a.example/\\303\\050\\n'; exit 0", std::string(script::unreadableOutputDescription) },
        { "printf '\\377 not text' >&2; exit 2", "" },
        { "echo 'about to die' >&2; kill -KILL $$", "about to die" }, // a signal is a non-zero status
    };
    for (const Case& c : cases) {
        const Outcome outcome = runOn(executor, host(c.body), "x", 5s);
        EXPECT_FALSE(outcome.reply) << c.body;
        EXPECT_EQ(outcome.failure(), c.failure) << c.body;
    }
    executor.runUntilIdle();
}

// Megabytes on both streams right before the host exits: both pipes are drained together, so the
// host never blocks on a full pipe, and everything written before the exit is in the reply.
TEST_F(ProcessScriptRunnerTest, LargeOutputOnBothStreamsJustBeforeExit)
{
    async::VirtualExecutor executor;
    const auto runner = host(R"(yes 'error output' | head -c 3000000 >&2
yes 'https://example.com/0123456789	https://example.org/' | head -n 120000
printf 'last')");
    const Outcome outcome = runOn(executor, runner, "x", 60s);
    ASSERT_TRUE(outcome.reply) << outcome.failure();
    ASSERT_EQ(outcome.reply->size(), 120001u);
    EXPECT_EQ(outcome.reply->front(), (script::Row { "https://example.com/0123456789", "https://example.org/" }));
    EXPECT_EQ(outcome.reply->back(), (script::Row { "last" }));
    executor.runUntilIdle();
}

// A host that writes without end, or more than the bound before it exits: the run fails with its own
// text long before the time-out, and the host is ended and waited for.
TEST_F(ProcessScriptRunnerTest, OutputBeyondTheBoundFailsTheRun)
{
    async::VirtualExecutor executor;
    const std::string tooLarge(ProcessScriptRunner::outputTooLargeDescription);
    const auto start = RealClock::now();
    const auto endless = host("echo $$ > \"$DIR/host.pid\"\nexec yes 'https://example.com/'", 2000ms, 1024 * 1024);
    EXPECT_EQ(runOn(executor, endless, "x", 120s).failure(), tooLarge);
    EXPECT_LT(RealClock::now() - start, 60s);
    executor.runUntilIdle();
    EXPECT_TRUE(isGone(pidIn("host.pid")));

    const auto exitsAtOnce = host("printf '0123456789'; printf 'abcdef' >&2; exit 0", 2000ms, 12);
    EXPECT_EQ(runOn(executor, exitsAtOnce, "x", 5s).failure(), tooLarge);
    const auto withinTheBound = host("printf '0123456789'; printf 'ab' >&2; exit 0", 2000ms, 12);
    EXPECT_EQ(runOn(executor, withinTheBound, "x", 5s).reply, (Reply { { "0123456789" } }));
    executor.runUntilIdle();
}

TEST_F(ProcessScriptRunnerTest, TimesOutAndEndsTheHostAndWhatItStarted)
{
    async::VirtualExecutor executor;
    const auto runner = host(R"(echo $$ > "$DIR/host.pid"
sleep 60 &
echo $! > "$DIR/sleep.pid"
wait)");
    const auto start = RealClock::now();
    const Outcome outcome = runOn(executor, runner, "x", 0.3s);
    EXPECT_EQ(outcome.failure(), "Automation timed out.");
    EXPECT_LT(RealClock::now() - start, 30s); // long before the host would have ended

    executor.runUntilIdle(); // the runner holds the executor until the host is waited for
    EXPECT_TRUE(isGone(pidIn("host.pid")));
    const pid_t sleeper = pidIn("sleep.pid");
    EXPECT_TRUE(eventually([&] { return !isRunning(sleeper); })) << "the host's own child was not ended";
}

// A host that ignores the request to terminate: the caller still gets its answer at the time-out,
// and the host is killed after the grace period and waited for.
TEST_F(ProcessScriptRunnerTest, AHostIgnoringTerminationIsKilledAfterTheGrace)
{
    async::VirtualExecutor executor;
    const auto runner = host(R"(trap '' TERM
echo $$ > "$DIR/host.pid"
while :; do sleep 0.05; done)",
        3000ms);
    const Outcome outcome = runOn(executor, runner, "x", 0.3s);
    EXPECT_EQ(outcome.failure(), "Automation timed out.");
    const pid_t pid = pidIn("host.pid");
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(isRunning(pid)); // the answer did not wait for the kill

    executor.runUntilIdle();
    EXPECT_TRUE(isGone(pid));
}

TEST_F(ProcessScriptRunnerTest, CancellationEndsTheHostAtOnce)
{
    async::VirtualExecutor executor;
    const auto runner = host(R"(echo $$ > "$DIR/host.pid.tmp"
mv "$DIR/host.pid.tmp" "$DIR/host.pid"
sleep 60)");
    auto task = [&]() -> async::Task<Reply> { co_return co_await runner->run("x", 60s); };
    async::JoinHandle<Reply> handle = async::spawn(executor, task());
    const auto start = RealClock::now();
    ASSERT_TRUE(eventually([&] {
        executor.runReady();
        return std::filesystem::exists(file("host.pid"));
    }));

    handle.cancel();
    executor.runReady();
    ASSERT_TRUE(handle.isDone());
    EXPECT_THROW(handle.result(), async::CancelledError);

    executor.runUntilIdle();
    EXPECT_TRUE(isGone(pidIn("host.pid")));
    EXPECT_LT(RealClock::now() - start, 30s);
}

TEST_F(ProcessScriptRunnerTest, ACancelledTaskNeverStartsAHost)
{
    async::VirtualExecutor executor;
    const auto runner = host(R"(touch "$DIR/started")");
    auto task = [&]() -> async::Task<Reply> { co_return co_await runner->run("x", 5s); };
    async::JoinHandle<Reply> handle = async::spawn(executor, task());
    handle.cancel();
    executor.runUntilIdle();
    EXPECT_THROW(handle.result(), async::CancelledError);
    EXPECT_FALSE(std::filesystem::exists(file("started")));
}

TEST_F(ProcessScriptRunnerTest, AHostThatCannotStartGivesTheSystemError)
{
    async::VirtualExecutor executor;
    const auto runner = std::make_shared<ProcessScriptRunner>(
        ProcessScriptRunner::Configuration { (m_dir / "missing").string(), { "-e" }, 2000ms });
    const Outcome outcome = runOn(executor, runner, "x", 5s);
    ASSERT_TRUE(outcome.error);
    try {
        std::rethrow_exception(outcome.error);
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    }

    // A script with a NUL would reach the host cut short: refused before anything starts.
    const Outcome withNul = runOn(executor, host(R"(touch "$DIR/started")"), std::string("a\0b", 3), 5s);
    EXPECT_TRUE(withNul.error);
    executor.runUntilIdle();
    EXPECT_FALSE(std::filesystem::exists(file("started")));
}

// Pipes and the other descriptors of a run are closed once its host has ended, not when the
// time-out would have passed.
TEST_F(ProcessScriptRunnerTest, DescriptorsAreClosedOnceTheHostHasEnded)
{
    async::VirtualExecutor executor;
    const auto quick = host("echo done");
    const auto slow = host("sleep 60");
    const std::size_t before = openDescriptors();

    EXPECT_TRUE(runOn(executor, quick, "x", 600s).reply);
    EXPECT_EQ(runOn(executor, slow, "x", 0.2s).failure(), "Automation timed out.");
    executor.runUntilIdle();
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(ProcessScriptRunnerTest, RunsSideBySide)
{
    async::VirtualExecutor executor;
    const auto runner = host(R"(sleep 0.1; printf '%s\tdone' "$2")");
    auto task = [&](std::string script) -> async::Task<Reply> { co_return co_await runner->run(script, 30s); };
    std::vector<async::JoinHandle<Reply>> handles;
    for (int i = 0; i < 8; ++i)
        handles.push_back(async::spawn(executor, task("script " + std::to_string(i))));
    executor.runUntilIdle();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(handles[static_cast<std::size_t>(i)].result(), (Reply { { "script " + std::to_string(i), "done" } }));
}
