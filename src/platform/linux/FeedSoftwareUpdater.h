#pragma once

#include "platform/system/SoftwareUpdater.h"
#include "platform/system/UserDefaults.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

namespace kavelo::platform::linuxos {

// What a check the person asked for found, said to the person: this updater's own "window".
struct UpdateAnswer {
    enum class Kind { upToDate, available, failed };
    Kind kind = Kind::upToDate;
    // The whole answer in a sentence or two, in plain text.
    QString text;
    // available: the newer version (digits and dots only).
    QString version;
    // available: the feed's page about it (an http or https address); empty when the feed gives
    // none.
    QUrl page;
};

// Update checks against a JSON feed; installing is left to the package manager, so no update is
// ever downloaded or "ready".
//
// The feed is one JSON object:
//
//     { "version": "1.2.3", "url": "https://example.org/kavelo" }
//
// "version" (required) is the newest released version: a plain version number, one to four
// groups of one to nine digits joined by dots, compared with the program's own as version numbers
// (1.10 is newer than 1.9); anything else ("1.2-rc1", " 2.0", "1e999", control characters) fails
// the check, and nothing of it is shown. "url" (optional) is an http or https address where to
// read about it. The listener hears what every check finds: a newer version (onUpdateFound),
// none (onNoUpdateFound), or a failure (network, HTTP status, malformed feed: onCheckFailed). A
// check the person asked for also always answers through the answer presenter: up to date, the
// newer version with its page, or why the check failed; asked for while a check is under way, it
// is that check's answer. Every check ends by its deadline (checkDeadline after it began), however
// slowly the feed keeps sending.
//
// The two flags live in the user defaults ("automaticUpdateChecks", "automaticUpdateDownloads"),
// both off until set; while automatic checks are on, a background check runs every checkInterval
// after start. Without a feed address nothing can be checked.
class FeedSoftwareUpdater final : public SoftwareUpdater {
public:
    // How often a background check runs while automatic checks are on.
    static constexpr std::chrono::hours checkInterval { 1 };
    // How long a check may take, from the request to the feed's last byte.
    static constexpr std::chrono::seconds checkDeadline { 60 };
    // The user-defaults keys of the two flags.
    static constexpr const char* automaticChecksKey = "automaticUpdateChecks";
    static constexpr const char* automaticDownloadsKey = "automaticUpdateDownloads";

    FeedSoftwareUpdater(QUrl feed, QString currentVersion, UserDefaults& defaults);
    ~FeedSoftwareUpdater() override;

    FeedSoftwareUpdater(const FeedSoftwareUpdater&) = delete;
    FeedSoftwareUpdater& operator=(const FeedSoftwareUpdater&) = delete;

    void setListener(UpdateListener* listener) override;
    void start() override;

    bool hasFeed() override;
    bool canCheck() override;
    bool automaticChecks() override;
    void setAutomaticChecks(bool on) override;
    bool automaticDownloads() override;
    void setAutomaticDownloads(bool on) override;

    void checkForUpdates() override;
    void checkInBackground() override;

    void observeFlags(std::function<void()> changed) override;

    // Another deadline for the checks begun from now on (tests).
    void setCheckDeadline(std::chrono::milliseconds deadline);

    // Shows the answers of the checks the person asks for (main thread); an empty function drops
    // them.
    void setAnswerPresenter(std::function<void(const UpdateAnswer&)> present);

    // The feed address of this build: KAVELO_UPDATE_FEED from the environment when set, else the
    // address the build was configured with; empty when neither gives one.
    static QUrl configuredFeed(const char* buildTimeAddress);

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace kavelo::platform::linuxos
