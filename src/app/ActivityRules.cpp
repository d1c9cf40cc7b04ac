/*
 * mayStart answers the one-activity-at-a-time question by switching on the activity and reading
 * only the flags of the given state. Each case returns start or refuse, except a capture, which is
 * turned into bringWindowForward instead of a refusal.
 */
#include "app/ActivityRules.h"

#include "engine/capture/AutoSnapshotPolicy.h"

namespace kavelo::app {

Verdict mayStart(Activity activity, const ActivityState& s)
{
    switch (activity) {
    case Activity::capture:
        // A draft under review is never replaced: the window comes forward with its sheet.
        if (!s.accessibilityGranted || s.capturing || s.autoSnapshotRunning || s.restoreRunning || s.draftOpen)
            return Verdict::bringWindowForward;
        return Verdict::start;
    case Activity::saveDraft:
        return s.requestedDraftIsOpen && !s.requestedDraftSaved ? Verdict::start : Verdict::refuse;
    case Activity::autoSnapshot: {
        // Being busy is folded into one flag, and AutoSnapshotPolicy weighs it together with the
        // interval, onboarding and current trust.
        const bool busy = s.capturing || s.refreshing || s.draftOpen || s.restoreRunning || s.autoSnapshotRunning;
        return AutoSnapshotPolicy::shouldCapture(s.autoSnapshotMinutes, s.onboarded, s.trustedNow, busy)
            ? Verdict::start
            : Verdict::refuse;
    }
    case Activity::liveRefresh:
        if (!s.accessibilityGranted || s.refreshing || s.capturing || s.autoSnapshotRunning || s.restoreRunning)
            return Verdict::refuse;
        return Verdict::start;
    case Activity::restore:
        // An open draft or a live refresh does not block a restore.
        return s.capturing || s.autoSnapshotRunning || s.restoreRunning ? Verdict::refuse : Verdict::start;
    case Activity::relaunch:
        return s.autoSnapshotRunning || s.capturing || s.restoreRunning || s.draftOpen ? Verdict::refuse
                                                                                       : Verdict::start;
    }
    // Reached only for an activity value outside the enum's cases; such a value is refused.
    return Verdict::refuse;
}

} // namespace kavelo::app
