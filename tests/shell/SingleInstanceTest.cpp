// The single-instance socket from both ends: a later start reaching a running program (or
// something that only holds its name), and clients that misbehave against the running program.
#include "ui/shell/SingleInstance.h"
#include "support/QtWait.h"
#include "support/TemporaryFolder.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <gtest/gtest.h>

#include <future>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace kavelo::testing {
namespace {

using namespace std::chrono_literals;
using Reply = ui::SingleInstance::Reply;

class SingleInstanceTest : public ::testing::Test {
protected:
    // A later start, in a thread of its own (it blocks while the running one answers here).
    std::future<Reply> laterStart(int timeoutMs = 2000)
    {
        return std::async(std::launch::async, [name = name, timeoutMs] {
            ui::SingleInstance later(name);
            return later.tellRunning(timeoutMs);
        });
    }

    Reply wait(std::future<Reply>& reply)
    {
        test::waitUntil([&] { return reply.wait_for(0s) == std::future_status::ready; }, 20s);
        return reply.get();
    }

    TemporaryFolder folder;
    QString name = QString::fromStdString((folder.path() / "kavelo.socket").string());
};

TEST_F(SingleInstanceTest, ARunningProgramOpensItsWindowAndAnswers)
{
    ui::SingleInstance running(name);
    ASSERT_TRUE(running.listen());
    int opened = 0;
    QObject::connect(&running, &ui::SingleInstance::openRequested, [&] { ++opened; });

    auto reply = laterStart();
    EXPECT_EQ(wait(reply), Reply::answered);
    EXPECT_EQ(opened, 1);
}

// What a later start finds: nothing, a socket left by a program that is gone (taken over), or a
// program that holds the socket and never answers (the start gives up within its time).
TEST_F(SingleInstanceTest, ALaterStartTellsANameNobodyHoldsFromOneThatDoesNotAnswer)
{
    {
        auto reply = laterStart();
        EXPECT_EQ(wait(reply), Reply::nobody) << "no socket";
    }
    {
        // Bound and closed without removing it, as a program that crashed leaves it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, name.toLocal8Bit().constData(), sizeof(address.sun_path) - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
        auto reply = laterStart();
        EXPECT_EQ(wait(reply), Reply::nobody) << "a leftover socket";
        ui::SingleInstance next(name);
        EXPECT_TRUE(next.listen()) << "the leftover is taken over";
    }
    QLocalServer::removeServer(name);
    {
        QLocalServer silent; // accepts and never reads or writes
        ASSERT_TRUE(silent.listen(name));
        auto reply = laterStart(300);
        EXPECT_EQ(wait(reply), Reply::noAnswer) << "a holder that never answers";
        ui::SingleInstance next(name);
        EXPECT_FALSE(next.listen()) << "a live holder keeps its socket";
    }
}

// A client that sends too much without an end of line, stays silent or asks something unknown is
// disconnected, and nothing opens; the running program still answers the next start.
TEST_F(SingleInstanceTest, ClientsThatMisbehaveAreDropped)
{
    ui::SingleInstance running(name);
    running.setClientTimeout(200ms);
    ASSERT_TRUE(running.listen());
    int opened = 0;
    QObject::connect(&running, &ui::SingleInstance::openRequested, [&] { ++opened; });

    const struct {
        const char* what;
        QByteArray sends;
    } cases[] = {
        { "a long line without an end", QByteArray(1 << 20, 'x') },
        { "a request longer than a message", QByteArray(8192, 'x') + "open-main-window\n" },
        { "nothing", QByteArray() },
        { "half a request", QByteArray("open-main") },
        { "an unknown request", QByteArray("quit\n") },
    };
    for (const auto& c : cases) {
        QLocalSocket client;
        client.connectToServer(name);
        ASSERT_TRUE(client.waitForConnected(5000)) << c.what;
        client.write(c.sends);
        EXPECT_TRUE(test::waitUntil([&] { return client.state() == QLocalSocket::UnconnectedState; }, 10s))
            << c.what << " kept the connection";
        EXPECT_LE(client.bytesAvailable(), 0) << c.what << " was answered";
    }
    EXPECT_EQ(opened, 0);

    auto reply = laterStart();
    EXPECT_EQ(wait(reply), Reply::answered);
    EXPECT_EQ(opened, 1);
}

} // namespace
} // namespace kavelo::testing
