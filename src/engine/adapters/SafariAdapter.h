#pragma once

#include "engine/adapters/ContextAdapter.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kavelo {

// Safari's tabs ("safari"), read and filled only in windows that the accessibility check
// (SafariPrivacy) has verified as normal browsing immediately before. Safari's scripting
// interface names windows by their window-server numbers.
//
// Capture: verifies the windows, asks Safari for the tabs of exactly those windows in one script,
// verifies again, and keeps the windows that passed both checks and that accessibility lists or
// recovers (on desktops not shown);
// includedWindowIDs names them. Restore: plans over the verified live windows (no reuse of other
// windows), opens each new window with its first address, waits up to 3 s for it to verify, and
// adds the remaining tabs of each window in one script after checking it again.
class SafariAdapter final : public ContextAdapter {
public:
    std::string id() const override { return m_id; }
    std::string name() const override { return m_name; }
    std::set<std::string> bundleIdentifiers() const override { return m_bundleIdentifiers; }
    std::string privacyNote() const override { return m_privacyNote; }

    async::Task<AdapterCaptureResult> capture(std::string bundleIdentifier) const override;
    async::Task<AdapterCaptureResult> captureWithWindows(
        std::string bundleIdentifier, std::vector<LiveWindow> windows) const override;
    async::Task<AdapterRestoreResult> restore(
        AppContext saved, std::optional<AppContext> current, std::string bundleIdentifier) const override;

    // The capture script for the verified windows `allowed`.
    static std::string captureScript(const std::set<std::uint32_t>& allowed);
    // The script that opens a new window showing `url` and answers its id.
    static std::string newWindowScript(const Url& url);
    // The script that adds `urls` to the window `windowID`, the first replacing its current tab
    // when `replaceCurrentTab`.
    static std::string tabScript(std::uint32_t windowID, const std::vector<Url>& urls, bool replaceCurrentTab);

private:
    // The capture over the windows of Safari's process `pid` as read (`live`).
    async::Task<AdapterCaptureResult> captureWindows(std::int32_t pid, std::vector<LiveWindow> live) const;

    std::string m_id = "safari";
    std::string m_name = "Safari";
    std::set<std::string> m_bundleIdentifiers { "com.apple.Safari" };
    std::string m_privacyNote = "Records tabs only in windows verified as normal browsing. Private, locked, "
                                "hidden-toolbar and unrecognized-language windows are skipped. Currently supports "
                                "English Safari.";
};

} // namespace kavelo
