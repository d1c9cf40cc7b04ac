#pragma once

#include "platform/system/PowerEvents.h"

#include <QDBusConnection>
#include <QObject>

#include <memory>

namespace kavelo::platform::linuxos {

class InhibitorLock;

// Sleep and power-off notices from logind on the system bus: PrepareForSleep(true) and
// PrepareForShutdown(true). A delay inhibitor ("sleep:shutdown") is taken at start and again
// after each resume (or cancelled shutdown), so the system waits, within logind's own limit,
// until the handler calls `done`, which releases it. Without a handler the inhibitor is released
// at once. Without a system bus nothing happens. Every D-Bus call is asynchronous.
class LogindPowerEvents final : public QObject, public PowerEvents {
    Q_OBJECT

public:
    // On the system bus.
    LogindPowerEvents();
    // On a given connection (tests); a connection that is not connected gives no notices.
    explicit LogindPowerEvents(const QDBusConnection& bus);
    ~LogindPowerEvents() override;

    void setHandler(std::function<void(PowerEvent event, std::function<void()> done)> handler) override;

    // Whether a delay inhibitor is held now.
    bool holdsInhibitor() const;

private slots:
    void prepareForSleep(bool start);
    void prepareForShutdown(bool start);

private:
    void takeInhibitor();
    void notify(PowerEvent event);

    QDBusConnection m_bus;
    std::function<void(PowerEvent, std::function<void()>)> m_handler;
    std::shared_ptr<InhibitorLock> m_inhibitor;
    bool m_requesting = false;
};

} // namespace kavelo::platform::linuxos
