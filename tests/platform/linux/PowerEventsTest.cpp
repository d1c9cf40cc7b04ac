/*
 * Tests LogindPowerEvents against a logind served on the private system bus. StandInLogind answers
 * each Inhibit call with the write end of a new pipe and keeps the read end, so a test can poll
 * whether every copy of that lock has been closed. The fixture registers logind first, then
 * creates the service, whose handler stores each event together with its `done` callback, and
 * waits until the first lock is held. The tests send PrepareForSleep and PrepareForShutdown
 * signals and check when locks are released and taken again.
 */
#include "platform/linux/LogindPowerEvents.h"

#include "support/QtWait.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <vector>

using kavelo::platform::PowerEvent;
using kavelo::platform::linuxos::LogindPowerEvents;
using kavelo::test::waitUntil;

namespace {

const QString login1 = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");

// A stand-in for logind on the private system bus: every Inhibit call hands out the write end of
// a pipe and keeps the read end, which shows when every copy of the lock has been closed.
class StandInLogind final : public QDBusVirtualObject {
public:
    // The arguments of the Inhibit call, turned to strings, together with the read end of the pipe
    // behind the lock it was given.
    struct Inhibitor {
        QStringList arguments;
        int readEnd = -1;
    };

    StandInLogind()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SystemBus, QStringLiteral("stand-in-logind")))
    {
        EXPECT_TRUE(m_bus.isConnected());
        EXPECT_TRUE(m_bus.registerVirtualObject(managerPath, this));
        EXPECT_TRUE(m_bus.registerService(login1));
    }

    ~StandInLogind() override
    {
        m_bus.unregisterService(login1);
        m_bus.unregisterObject(managerPath);
        for (const Inhibitor& inhibitor : inhibitors)
            ::close(inhibitor.readEnd);
        QDBusConnection::disconnectFromBus(QStringLiteral("stand-in-logind"));
    }

    QString introspect(const QString&) const override { return {}; }

    // O_CLOEXEC keeps the ends out of any child processes. The reply's descriptor object is scoped
    // to the block so that its duplicate is closed straight after sending, and the local write end
    // is closed as well, so the only open write ends left are the ones the receiver holds.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != managerInterface || message.member() != QLatin1String("Inhibit"))
            return false;
        Inhibitor inhibitor;
        for (const QVariant& argument : message.arguments())
            inhibitor.arguments.append(argument.toString());
        int ends[2];
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        inhibitor.readEnd = ends[0];
        inhibitors.push_back(inhibitor);
        {
            const QDBusUnixFileDescriptor lock(ends[1]); // keeps a copy of its own
            connection.send(message.createReply(QVariant::fromValue(lock)));
        }
        ::close(ends[1]);
        return true;
    }

    // The one boolean argument says whether the sleep or shutdown is starting (true) or over
    // (false).
    void emitSignal(const QString& name, bool start)
    {
        QDBusMessage signal = QDBusMessage::createSignal(managerPath, managerInterface, name);
        signal << start;
        m_bus.send(signal);
    }

    // Whether every copy of this inhibitor's lock has been closed.
    bool released(std::size_t index) const
    {
        // Polls without waiting. Once all write ends are closed, the read end reports a hangup.
        // Throws if `index` is out of range.
        pollfd fd { inhibitors.at(index).readEnd, POLLIN, 0 };
        return ::poll(&fd, 1, 0) == 1 && (fd.revents & (POLLHUP | POLLIN)) != 0;
    }

    std::vector<Inhibitor> inhibitors;

private:
    QDBusConnection m_bus;
};

struct Notice {
    PowerEvent event;
    std::function<void()> done;
};

class PowerEventsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDBusConnection::systemBus().isConnected())
            << "no private system bus (run inside x11-session --dbus)";
        // Logind has to be registered before the service is created, so that its first Inhibit
        // call finds an answer.
        logind = std::make_unique<StandInLogind>();
        ASSERT_TRUE(
            waitUntil([] { return QDBusConnection::systemBus().interface()->isServiceRegistered(login1).value(); }));
        power = std::make_unique<LogindPowerEvents>();
        power->setHandler([this](PowerEvent event, std::function<void()> done) { notices.push_back({ event, done }); });
        ASSERT_TRUE(waitUntil([this] { return logind->inhibitors.size() == 1 && power->holdsInhibitor(); }));
    }

    void TearDown() override
    {
        // The service goes first, while logind is still on the bus.
        power.reset();
        logind.reset();
    }

    std::unique_ptr<StandInLogind> logind;
    std::unique_ptr<LogindPowerEvents> power;
    std::vector<Notice> notices;
};

TEST_F(PowerEventsTest, SleepWaitsForDoneAndTheLockIsTakenAgainAfterResume)
{
    // The inhibitor covers sleep and shutdown and asks for a delay lock rather than a block.
    EXPECT_EQ(logind->inhibitors[0].arguments,
        (QStringList { "sleep:shutdown", "Kavelo", "Saving a snapshot of the session", "delay" }));

    logind->emitSignal(QStringLiteral("PrepareForSleep"), true);
    ASSERT_TRUE(waitUntil([this] { return notices.size() == 1; }));
    EXPECT_EQ(notices[0].event, PowerEvent::willSleep);
    kavelo::test::runEventLoopFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(logind->released(0)); // the system still waits

    notices[0].done();
    ASSERT_TRUE(waitUntil([this] { return logind->released(0); }));
    // Calling `done` a second time must neither fail nor close the lock taken later.
    notices[0].done(); // a second call changes nothing

    logind->emitSignal(QStringLiteral("PrepareForSleep"), false);
    // Waking from sleep takes a fresh lock, the second pipe, and gives no notice of its own.
    ASSERT_TRUE(waitUntil([this] { return logind->inhibitors.size() == 2 && power->holdsInhibitor(); }));
    EXPECT_FALSE(logind->released(1));
    EXPECT_EQ(notices.size(), 1u);
}

TEST_F(PowerEventsTest, PowerOffIsNoticedAndACancelledShutdownTakesTheLockAgain)
{
    logind->emitSignal(QStringLiteral("PrepareForShutdown"), true);
    ASSERT_TRUE(waitUntil([this] { return notices.size() == 1; }));
    EXPECT_EQ(notices[0].event, PowerEvent::willPowerOff);
    EXPECT_FALSE(logind->released(0));

    logind->emitSignal(QStringLiteral("PrepareForShutdown"), false);
    ASSERT_TRUE(waitUntil([this] { return logind->inhibitors.size() == 2 && power->holdsInhibitor(); }));
    // A late `done` for the earlier notice releases that notice's lock only.
    notices[0].done();
    ASSERT_TRUE(waitUntil([this] { return logind->released(0); }));
    kavelo::test::runEventLoopFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(logind->released(1));
    EXPECT_TRUE(power->holdsInhibitor());
}

TEST_F(PowerEventsTest, WithoutAHandlerTheLockIsReleasedAtOnce)
{
    power->setHandler({});
    logind->emitSignal(QStringLiteral("PrepareForSleep"), true);
    ASSERT_TRUE(waitUntil([this] { return logind->released(0); }));
}

TEST_F(PowerEventsTest, ADoneThatIsDroppedUncalledStillReleasesTheLock)
{
    // The handler drops `done` without calling it, and its destruction has to close the lock.
    power->setHandler([](PowerEvent, std::function<void()>) {});
    logind->emitSignal(QStringLiteral("PrepareForSleep"), true);
    ASSERT_TRUE(waitUntil([this] { return logind->released(0); }));
}

TEST_F(PowerEventsTest, DoneMayOutliveTheService)
{
    logind->emitSignal(QStringLiteral("PrepareForSleep"), true);
    ASSERT_TRUE(waitUntil([this] { return notices.size() == 1; }));
    // `done` holds the lock by itself: destroying the service leaves it open, and calling `done`
    // afterwards still releases it.
    power.reset();
    EXPECT_FALSE(logind->released(0));
    notices[0].done();
    ASSERT_TRUE(waitUntil([this] { return logind->released(0); }));
}

TEST(PowerEventsWithoutBus, NothingHappens)
{
    const QDBusConnection none(QStringLiteral("no such connection"));
    ASSERT_FALSE(none.isConnected());
    LogindPowerEvents power(none);
    int calls = 0;
    power.setHandler([&](PowerEvent, std::function<void()>) { ++calls; });
    kavelo::test::runEventLoopFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(power.holdsInhibitor());
    EXPECT_EQ(calls, 0);
}

} // namespace
