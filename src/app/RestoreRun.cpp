/*
 * Tracks one restore run: items arrive while no report is set, and finish stores the one report
 * that ends the run. Every count reads zero until then.
 */
#include "app/RestoreRun.h"

#include <algorithm>
#include <limits>

namespace kavelo::app {

namespace {
int clamp(std::int64_t value)
{
    // QML gets an int clamped to 0 through INT_MAX, so 3,000,000,000 reads as 2,147,483,647 and a
    // negative count reads as 0.
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, std::numeric_limits<int>::max()));
}
} // namespace

RestoreRun::RestoreRun(WorkspaceRef workspace, QObject* parent)
    : QObject(parent)
    , m_workspace(std::move(workspace))
    , m_items(new RestoreItemListModel(this))
{
}

RestoreRun::~RestoreRun() = default;

int RestoreRun::restoredCount() const
{
    return m_report ? clamp(m_report->restored()) : 0;
}
int RestoreRun::adjustedCount() const
{
    return m_report ? clamp(m_report->adjusted()) : 0;
}
int RestoreRun::launchedCount() const
{
    return m_report ? clamp(m_report->launched()) : 0;
}
int RestoreRun::openedCount() const
{
    return m_report ? clamp(m_report->opened()) : 0;
}
int RestoreRun::createdDesktopsCount() const
{
    return m_report ? clamp(m_report->createdDesktops()) : 0;
}
int RestoreRun::skippedCount() const
{
    return m_report ? clamp(m_report->skipped()) : 0;
}
int RestoreRun::failedCount() const
{
    return m_report ? clamp(m_report->failed()) : 0;
}

void RestoreRun::cancel()
{
    if (running() && m_cancel)
        m_cancel();
}

void RestoreRun::finish(RestoreReport report)
{
    // The first report wins; a later finish is ignored and does not emit finished again.
    if (m_report)
        return;
    m_report = std::move(report);
    m_cancel = nullptr;
    emit finished();
}

} // namespace kavelo::app
