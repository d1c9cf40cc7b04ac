#pragma once

#include "engine/adapters/ContextAdapter.h"
#include "platform/KnownIdentifiers.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace kavelo {

// The file manager's folders ("finder"): one script lists the folder of every Finder window, and
// restore opens a new Finder window for each saved folder that exists and is not open yet.
//
// Finder numbers its windows in its own scripting order, so the capture reports every script
// window with its bounds (ScriptWindow) for the capture to pair with real windows. Each folder
// travels as its percent-encoded file address, which no tab or line break in a folder's name can
// split, and is decoded here.
class FinderAdapter final : public ContextAdapter {
public:
    // Whether a saved folder still exists is the platform's file manager's answer.
    FinderAdapter() = default;

    std::string id() const override { return m_id; }
    std::string name() const override { return m_name; }
    std::set<std::string> bundleIdentifiers() const override { return m_bundleIdentifiers; }
    std::string privacyNote() const override { return m_privacyNote; }

    async::Task<AdapterCaptureResult> capture(std::string bundleIdentifier) const override;
    async::Task<AdapterRestoreResult> restore(
        AppContext saved, std::optional<AppContext> current, std::string bundleIdentifier) const override;

    // The capture script: one line per Finder window, in Finder's window order: the bounds field,
    // a tab, then the folder's file address as Finder gives it, percent-encoded (nothing when the
    // target is no folder).
    static std::string captureScript();
    // The script that opens `path` in a new Finder window; none when the path holds a NUL.
    static std::optional<std::string> restoreScript(std::string_view path);

private:
    std::string m_id = "finder";
    std::string m_name = "Finder";
    std::set<std::string> m_bundleIdentifiers { std::string(platform::finderBundleIdentifier) };
    std::string m_privacyNote = "Records which folders are open. Requires permission to control Finder.";
};

} // namespace kavelo
