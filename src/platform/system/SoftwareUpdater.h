#pragma once

#include "platform/Launching.h"

#include <functional>
#include <string>

namespace kavelo::platform {

// One update the feed offers (its entry in the update feed, the part this program reads).
struct UpdateItem {
    std::string displayVersion;

    friend bool operator==(const UpdateItem&, const UpdateItem&) = default;
};

// What the updater tells the program about its checks. The updater never shows an update it
// found itself: the program's own menu bar and settings announce it. Every call comes on the main
// thread.
class UpdateListener {
public:
    virtual ~UpdateListener() = default;

    // A check found `item`, newer than the running version.
    virtual void onUpdateFound(const UpdateItem& item) = 0;
    // A check found nothing newer than the running version.
    virtual void onNoUpdateFound() = 0;
    // A check failed (network, feed) or an update could not be fetched.
    virtual void onCheckFailed(const PlatformError& error) = 0;
    // An update was fetched and will be installed when the program quits; `installNow` installs
    // it at once and restarts the program.
    virtual void onUpdateReady(const UpdateItem& item, std::function<void()> installNow) = 0;
};

// Finds newer versions of the program: checks on request, and in the background while automatic
// checks are on.
class SoftwareUpdater {
public:
    virtual ~SoftwareUpdater() = default;

    // The listener is not owned and must outlive the updater's use of it; nullptr removes it.
    virtual void setListener(UpdateListener* listener) = 0;
    // Starts the updater (scheduled checks begin).
    virtual void start() = 0;

    // Whether this build knows where to look for updates at all (false: no update feed was built
    // in or given); when false no check can ever start.
    virtual bool hasFeed() = 0;
    // Whether a check can start now.
    virtual bool canCheck() = 0;
    virtual bool automaticChecks() = 0;
    virtual void setAutomaticChecks(bool on) = 0;
    virtual bool automaticDownloads() = 0;
    virtual void setAutomaticDownloads(bool on) = 0;

    // A check the person asked for; the updater answers the person itself as well.
    virtual void checkForUpdates() = 0;
    // A check nobody waits for: only the listener hears of it.
    virtual void checkInBackground() = 0;

    // Called (on any thread) whenever one of the flags above may have changed, and once at once
    // with the current values. Replaces any earlier observer; an empty function removes it.
    virtual void observeFlags(std::function<void()> changed) = 0;
};

} // namespace kavelo::platform
