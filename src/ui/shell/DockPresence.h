#pragma once

#include "app/ViewHooks.h"

#include <QObject>

namespace kavelo::ui {

// Whether the program shows as a regular application (a Dock icon and a main menu) or only as its
// tray icon. There is no Dock on this desktop: the port records the policy, and the shell asks it
// whether to drop the presence again when only floating panels are left.
class DockPresence final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool regular READ regular NOTIFY policyChanged)
public:
    using QObject::QObject;

    app::ActivationPolicy policy() const { return m_policy; }
    bool regular() const { return m_policy == app::ActivationPolicy::regular; }
    void setPolicy(app::ActivationPolicy policy);
    // How many times a policy was set (the same one again included).
    int changes() const { return m_changes; }

signals:
    void policyChanged();

private:
    app::ActivationPolicy m_policy = app::ActivationPolicy::accessory;
    int m_changes = 0;
};

} // namespace kavelo::ui
