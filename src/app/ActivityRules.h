#pragma once

#include <cstdint>

namespace kavelo::app {

// What the model is doing at one moment, as far as the one-activity-at-a-time rule cares.
struct ActivityState {
    bool accessibilityGranted = false; // the polled permission
    bool trustedNow = false; // the permission read at this moment (automatic snapshots)
    bool capturing = false; // a capture the person asked for
    bool refreshing = false; // a live-preview refresh
    bool draftOpen = false; // a capture draft under review
    bool restoreRunning = false; // a restore run without its report
    bool autoSnapshotRunning = false; // an automatic session snapshot
    std::int64_t autoSnapshotMinutes = 0;
    bool onboarded = false;
    // For saving a draft: the draft asked to be saved is the one under review, and it has not
    // been saved yet.
    bool requestedDraftIsOpen = false;
    bool requestedDraftSaved = false;
};

enum class Activity {
    capture, // beginCapture
    saveDraft, // commit
    autoSnapshot, // captureSession
    liveRefresh, // refreshNow
    restore,
    relaunch, // relaunching to install an update
};

enum class Verdict {
    start,
    refuse, // nothing happens
    bringWindowForward, // only the main window comes forward (with whatever it shows)
};

// The one place that answers "may this start now?".
//
// | activity      | refused while                                                           |
// | capture       | no permission, capturing, automatic snapshot, restore running, draft open |
// |               |   (each of these only brings the main window forward)                   |
// | saveDraft     | the draft is not the one under review, or was saved already              |
// | autoSnapshot  | interval off or not offered, not onboarded, not trusted now, or busy:    |
// |               |   capturing, refreshing, draft open, restore running, automatic snapshot |
// | liveRefresh   | no permission, refreshing, capturing, automatic snapshot, restore running |
// | restore       | capturing, automatic snapshot, restore running                          |
// | relaunch      | automatic snapshot, capturing, restore running, draft open               |
//
// A draft under review does not keep a restore or a live refresh from starting.
Verdict mayStart(Activity activity, const ActivityState& state);

} // namespace kavelo::app
