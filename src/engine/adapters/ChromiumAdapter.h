#pragma once

#include "engine/adapters/BrowserRestorePlan.h"
#include "engine/adapters/ContextAdapter.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kavelo {

// The tabs of the Chromium-family browsers ("chromium"): Google Chrome, Brave, Microsoft Edge and
// Arc, through their scripting interface.
//
// Capture: one script lists every browser window in the browser's scripting order with its bounds
// and either its tab addresses or, for a window that is not in normal mode (incognito, or a mode
// that cannot be read), the private marker. The windows are reported as ScriptWindows for the
// capture to pair with real windows. When the script fails no window's mode is known: the result
// says why (privacyUnverified), and the capture keeps the windows without titles or tabs.
//
// Restore: plans against the context its capture has just read (reusing existing windows) and
// carries the whole plan out in one script.
class ChromiumAdapter final : public ContextAdapter {
public:
    ChromiumAdapter();

    std::string id() const override { return m_id; }
    std::string name() const override { return m_name; }
    std::set<std::string> bundleIdentifiers() const override;
    std::string privacyNote() const override { return m_privacyNote; }

    // Bundle identifier to the browser's scripting name.
    const std::map<std::string, std::string, std::less<>>& apps() const { return m_apps; }
    const std::string& privateMarker() const { return m_privateMarker; }

    async::Task<AdapterCaptureResult> capture(std::string bundleIdentifier) const override;
    async::Task<AdapterRestoreResult> restore(
        AppContext saved, std::optional<AppContext> current, std::string bundleIdentifier) const override;

    // The capture script for the browser with this scripting name.
    std::string captureScript(std::string_view scriptingName) const;
    // The restore script that carries out `plan` against the live windows `live` (the windows of
    // the current context); none for an empty plan. An empty live window (one showing no
    // restorable address) has its active tab replaced by the first step that fills it; every later
    // step that names it adds tabs, so no address opened by the script is overwritten.
    static std::optional<std::string> restoreScript(std::string_view scriptingName,
        const std::vector<BrowserRestorePlan::Step>& plan, const std::vector<ContextWindow>& live);

private:
    std::string m_id = "chromium";
    std::string m_name = "Chrome, Brave, Edge, Arc";
    std::map<std::string, std::string, std::less<>> m_apps;
    std::string m_privacyNote
        = "Records open tab URLs. Incognito windows are excluded. Requires permission to control the browser.";
    std::string m_privateMarker = "__KAVELO_PRIVATE_WINDOW__";
};

} // namespace kavelo
