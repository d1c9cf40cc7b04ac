#include "engine/adapters/AppleScript.h"

#include "async/Async.h"
#include "async/VirtualExecutor.h"
#include "platform/SimFixture.h"
#include "platform/process/ProcessScriptRunner.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kavelo;
using namespace std::chrono_literals;
using AppleScript::Reply;

namespace {

std::string failureOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const AppleScript::Failure& failure) {
        return failure.description();
    }
    ADD_FAILURE() << "no AppleScript::Failure";
    return "<none>";
}

// Answers every script with a canned reply after a virtual second, and records what it was given.
class RecordingRunner final : public platform::ScriptRunner {
public:
    async::Task<Reply> run(std::string script, AppleScript::Seconds timeout) override
    {
        scripts.push_back(script);
        timeouts.push_back(timeout.count());
        co_await async::sleep(1s);
        co_return reply;
    }

    Reply reply { { "a", "b" } };
    std::vector<std::string> scripts;
    std::vector<double> timeouts;
};

} // namespace

TEST(AppleScript, ScriptStringsEscapeBackslashesFirst)
{
    // a \ b " c  →  "a\\b\"c"
    EXPECT_EQ(AppleScript::string("a\\b\"c"), std::optional<std::string>("\"a\\\\b\\\"c\""));
    // A backslash right before a quote: the quote gets exactly one backslash of its own.
    EXPECT_EQ(AppleScript::string("\\\""), std::optional<std::string>("\"\\\\\\\"\""));
    EXPECT_EQ(AppleScript::string(""), std::optional<std::string>("\"\""));
    // Line breaks, tabs and other characters pass unchanged.
    EXPECT_EQ(AppleScript::string("/Users/me/Ü d\n\te'"), std::optional<std::string>("\"/Users/me/Ü d\n\te'\""));
    // A NUL cannot reach a script intact.
    EXPECT_EQ(AppleScript::string(std::string_view("/tmp/a\0b", 8)), std::nullopt);
}

TEST(AppleScript, SplitReply)
{
    const std::vector<std::pair<std::string, Reply>> cases {
        { "", { {} } }, // nothing printed: one empty row
        { "\n", { {} } }, { "a\tb\n\nc\t\td\n", { { "a", "b" }, {}, { "c", "d" } } },
        { "a\nb", { { "a" }, { "b" } } }, // no final line feed: the last line stays
        { "a\n\n", { { "a" }, {} } }, // two final line feeds: one empty last row stays
        { "\t\t\n\tx\t", { {}, { "x" } } }, { "ü\tπ\r\n", { { "ü", "π\r" } } }, // only line feeds and tabs separate
    };
    for (const auto& [output, expected] : cases)
        EXPECT_EQ(AppleScript::splitReply(output), expected) << output;
}

TEST(AppleScript, InterpretStatusAndOutput)
{
    EXPECT_EQ(AppleScript::interpret(0, "x\ty\n", "warning: ignored\n"), (Reply { { "x", "y" } }));
    EXPECT_EQ(failureOf([] { AppleScript::interpret(1, "x", " \n execution error: Not allowed. (-1743)\n\t"); }),
        "execution error: Not allowed. (-1743)");
    EXPECT_EQ(failureOf([] { AppleScript::interpret(1, "", ""); }), "");
    EXPECT_EQ(failureOf([] { AppleScript::interpret(143, "", "  "); }), ""); // ended by a signal
    EXPECT_EQ(failureOf([] { AppleScript::interpret(2, "", "\xff\xfe bad"); }), ""); // not UTF-8
    // Output that cannot be decoded is a failure, not an empty reply.
    EXPECT_EQ(failureOf([] { AppleScript::interpret(0, "https://a.example/\xc3\x28\n", ""); }),
        AppleScript::unreadableOutputDescription);
}

TEST(AppleScript, RunUsesThePlatformsRunner)
{
    auto recording = std::make_shared<RecordingRunner>();
    kavelo::testing::SimScene scene;
    async::VirtualExecutor& executor = scene.executor;
    const std::shared_ptr<platform::ScriptRunner> before = scene.desk.setScriptRunner(recording);
    EXPECT_EQ(platform::current().scriptRunner(), recording);

    auto script = []() -> async::Task<Reply> { co_return co_await AppleScript::run("return 1"); };
    EXPECT_EQ(executor.run(script()), recording->reply);
    EXPECT_EQ(recording->scripts, std::vector<std::string> { "return 1" });
    EXPECT_EQ(recording->timeouts, std::vector<double> { 20.0 });

    // An already cancelled task never reaches the runner.
    async::JoinHandle<Reply> cancelled = async::spawn(executor, script());
    cancelled.cancel();
    executor.runUntilIdle();
    EXPECT_THROW(cancelled.result(), async::CancelledError);
    EXPECT_EQ(recording->scripts.size(), 1u);

    // Installing none goes back to the platform's default: this computer's process runner.
    EXPECT_EQ(scene.desk.setScriptRunner(before), recording);
    EXPECT_EQ(platform::current().scriptRunner(), platform::processScriptRunner());
    EXPECT_EQ(platform::absent().scriptRunner(), platform::processScriptRunner());
    const auto& configuration = platform::processScriptRunner()->configuration();
    EXPECT_EQ(configuration.executable, "/usr/bin/osascript");
    EXPECT_EQ(configuration.arguments, std::vector<std::string> { "-e" });
}

TEST(AppleScript, RunGoesThroughAProcessRunner)
{
    kavelo::testing::SimScene scene;
    scene.desk.setScriptRunner(
        std::make_shared<platform::ProcessScriptRunner>(platform::ProcessScriptRunner::Configuration {
            "/bin/sh", { "-c", R"(printf '%s\tok\n' "$1")", "sh" }, std::chrono::milliseconds(2000) }));
    auto task = []() -> async::Task<Reply> { co_return co_await AppleScript::run("return \"a\\\\b\""); };
    EXPECT_EQ(scene.executor.run(task()), (Reply { { "return \"a\\\\b\"", "ok" } }));
    scene.executor.runUntilIdle();
}
