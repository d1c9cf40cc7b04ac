/*
 * Turns logind's PrepareForSleep and PrepareForShutdown signals into PowerEvent notices and holds
 * a delay inhibitor so that the system waits for the handler. takeInhibitor asks for the lock
 * asynchronously, and notify moves the held lock into the done callback given to the handler. The
 * same signals with false (resume, or a cancelled shutdown) ask for a new lock. m_requesting keeps
 * a second request from starting while one is still pending.
 */
#include "platform/linux/LogindPowerEvents.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QPointer>

#include <fcntl.h>
#include <unistd.h>

namespace kavelo::platform::linuxos {

namespace {

const QString login1Service = QStringLiteral("org.freedesktop.login1");
const QString login1Path = QStringLiteral("/org/freedesktop/login1");
const QString login1Manager = QStringLiteral("org.freedesktop.login1.Manager");

} // namespace

// The inhibitor's file descriptor: logind lets the system go on once every copy is closed.
class InhibitorLock {
public:
    explicit InhibitorLock(int fd)
        : m_fd(fd)
    {
    }
    ~InhibitorLock() { release(); }
    InhibitorLock(const InhibitorLock&) = delete;
    InhibitorLock& operator=(const InhibitorLock&) = delete;

    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // Resetting to -1 makes release idempotent: the destructor after an explicit release
        // closes nothing a second time.
        m_fd = -1;
    }

private:
    int m_fd;
};

LogindPowerEvents::LogindPowerEvents()
    : LogindPowerEvents(QDBusConnection::systemBus())
{
}

LogindPowerEvents::LogindPowerEvents(const QDBusConnection& bus)
    : m_bus(bus)
{
    if (!m_bus.isConnected())
        return;
    m_bus.connect(
        login1Service, login1Path, login1Manager, QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    m_bus.connect(login1Service, login1Path, login1Manager, QStringLiteral("PrepareForShutdown"), this,
        SLOT(prepareForShutdown(bool)));
    takeInhibitor();
}

LogindPowerEvents::~LogindPowerEvents() = default;

void LogindPowerEvents::setHandler(std::function<void(PowerEvent, std::function<void()>)> handler)
{
    m_handler = std::move(handler);
}

bool LogindPowerEvents::holdsInhibitor() const
{
    return m_inhibitor != nullptr;
}

void LogindPowerEvents::prepareForSleep(bool start)
{
    if (start)
        notify(PowerEvent::willSleep);
    else
        takeInhibitor();
}

void LogindPowerEvents::prepareForShutdown(bool start)
{
    if (start)
        notify(PowerEvent::willPowerOff);
    else
        takeInhibitor(); // the shutdown was cancelled
}

void LogindPowerEvents::notify(PowerEvent event)
{
    // The lock goes with this notice: a lock taken after resume belongs to the next one.
    std::shared_ptr<InhibitorLock> lock = std::move(m_inhibitor);
    m_inhibitor = nullptr;
    // With no handler the moved lock goes out of scope at this return, which closes the descriptor
    // at once.
    if (!m_handler)
        return; // released here
    // The callback owns a copy of the shared lock. The lock closes when done is called, or when
    // the last copy of the callback is destroyed. A second call finds it null and does nothing.
    m_handler(event, [lock]() mutable {
        if (lock)
            lock->release();
        lock = nullptr;
    });
}

void LogindPowerEvents::takeInhibitor()
{
    // Both a held lock and a pending call block a new request, so two resume signals in a row send
    // only one Inhibit.
    if (m_inhibitor || m_requesting)
        return;
    QDBusMessage call
        = QDBusMessage::createMethodCall(login1Service, login1Path, login1Manager, QStringLiteral("Inhibit"));
    // Inhibit takes what, who, why and mode; "delay" holds sleep and shutdown only until the
    // descriptor is closed or logind's own timeout passes.
    call << QStringLiteral("sleep:shutdown") << QStringLiteral("Kavelo")
         << QStringLiteral("Saving a snapshot of the session") << QStringLiteral("delay");
    m_requesting = true;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        m_requesting = false;
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *finished;
        // On an error or an invalid descriptor no lock is held, and no new request is made until
        // the next resume or cancelled shutdown.
        if (reply.isError() || !reply.value().isValid())
            return;
        // The reply's QDBusUnixFileDescriptor closes its own descriptor when destroyed, so the
        // lock keeps a close-on-exec duplicate of it.
        const int fd = ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0);
        if (fd >= 0)
            m_inhibitor = std::make_shared<InhibitorLock>(fd);
    });
}

} // namespace kavelo::platform::linuxos
