#pragma once

#include "platform/system/SoftwareUpdater.h"
#include "platform/system/UserDefaults.h"

#include <QString>
#include <QUrl>

#include <memory>

namespace kavelo::platform::linuxos {

// Update checks against a JSON feed; installing is left to the package manager, so no update is
// ever downloaded or "ready".
//
// The feed is one JSON object:
//
//     { "version": "1.2.3", "url": "https://example.org/kavelo" }
//
// "version" (required) is the newest released version, compared with the program's own as
// version numbers (1.10 is newer than 1.9); "url" (optional) is where to read about it. A check
// that finds a newer version announces it through the delegate as an update the updater does not
// show itself (standardWillHandleShowingUpdate with false), for the program's own interface; a
// check that finds none ends the update session; a failed check (network, HTTP status, malformed
// feed) aborts with the error. Without a feed address nothing can be checked.
//
// The two flags live in the user defaults ("SUEnableAutomaticChecks",
// "SUAutomaticallyUpdate"), both off until set; while automatic checks are on, a background check
// runs once a day after start.
class FeedSoftwareUpdater final : public SoftwareUpdater {
public:
    FeedSoftwareUpdater(QUrl feed, QString currentVersion, UserDefaults& defaults);
    ~FeedSoftwareUpdater() override;

    FeedSoftwareUpdater(const FeedSoftwareUpdater&) = delete;
    FeedSoftwareUpdater& operator=(const FeedSoftwareUpdater&) = delete;

    void setDelegate(SoftwareUpdaterDelegate* delegate) override;
    void start() override;

    bool canCheckForUpdates() override;
    bool automaticallyChecksForUpdates() override;
    void setAutomaticallyChecksForUpdates(bool on) override;
    bool automaticallyDownloadsUpdates() override;
    void setAutomaticallyDownloadsUpdates(bool on) override;

    void checkForUpdates() override;
    void checkForUpdatesInBackground() override;

    void observeFlags(std::function<void()> changed) override;

    // The feed address of this build: KAVELO_UPDATE_FEED from the environment when set, else the
    // address the build was configured with; empty when neither gives one.
    static QUrl configuredFeed(const char* buildTimeAddress);

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace kavelo::platform::linuxos
