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

// The questions and notices of the update framework, answered by the program (the updater
// delegate and the standard user driver's delegate). Every call comes on the main thread.
class SoftwareUpdaterDelegate {
public:
    virtual ~SoftwareUpdaterDelegate() = default;

    // An update was downloaded and will be installed when the program quits; `installNow`
    // installs it at once and relaunches. The answer says whether that is allowed.
    virtual bool willInstallUpdateOnQuit(const UpdateItem& item, std::function<void()> installNow) = 0;
    // The update cycle stopped with an error.
    virtual void didAbortWithError(const PlatformError& error) = 0;
    virtual bool supportsGentleScheduledUpdateReminders() = 0;
    // Whether the framework shows an update found by a scheduled (background) check itself.
    virtual bool standardShouldHandleShowingScheduledUpdate(const UpdateItem& item, bool immediateFocus) = 0;
    virtual void standardWillHandleShowingUpdate(bool handleShowingUpdate, const UpdateItem& item) = 0;
    virtual void standardWillFinishUpdateSession() = 0;
};

// The software-update framework's standard updater controller and its updater.
class SoftwareUpdater {
public:
    virtual ~SoftwareUpdater() = default;

    // The delegate is not owned and must outlive the updater's use of it; nullptr removes it.
    virtual void setDelegate(SoftwareUpdaterDelegate* delegate) = 0;
    // Starts the updater (scheduled checks begin).
    virtual void start() = 0;

    virtual bool canCheckForUpdates() = 0;
    virtual bool automaticallyChecksForUpdates() = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    virtual bool automaticallyDownloadsUpdates() = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool on) = 0;

    // A check the user asked for; the framework shows its own windows for the result.
    virtual void checkForUpdates() = 0;
    virtual void checkForUpdatesInBackground() = 0;

    // Called (on any thread) whenever one of the three flags above may have changed, and once at
    // once with the current values. Replaces any earlier observer; an empty function removes it.
    virtual void observeFlags(std::function<void()> changed) = 0;
};

} // namespace kavelo::platform
