/*
 * Records the activation policy, counting every set call but signalling only actual changes.
 */
#include "ui/shell/DockPresence.h"

namespace kavelo::ui {

void DockPresence::setPolicy(app::ActivationPolicy policy)
{
    ++m_changes;
    // A repeated policy still counts in changes() but emits no policyChanged.
    if (policy == m_policy)
        return;
    m_policy = policy;
    emit policyChanged();
}

} // namespace kavelo::ui
