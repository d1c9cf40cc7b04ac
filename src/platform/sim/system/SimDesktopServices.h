#pragma once

#include "platform/system/DesktopServices.h"

#include <set>
#include <string>
#include <vector>

namespace kavelo::sim {

// Opening addresses and showing files, recorded. An address whose scheme is marked as having no
// handler cannot be opened (openURL answers false and nothing is recorded as opened).
class SimDesktopServices final : public platform::DesktopServices {
public:
    bool openURL(const Url& url) override;
    void activateFileViewerSelectingURLs(
        const std::vector<Url>& urls, std::function<void(bool shown)> shown = {}) override;

    void setNoHandlerFor(std::string scheme) { m_unhandledSchemes.insert(std::move(scheme)); }
    // No file manager: files are never shown (nothing is recorded as revealed).
    void setNoFileViewer() { m_noFileViewer = true; }

    const std::vector<Url>& openedURLs() const { return m_opened; }
    // Each call's files, in call order.
    const std::vector<std::vector<Url>>& revealed() const { return m_revealed; }

private:
    std::vector<Url> m_opened;
    std::vector<std::vector<Url>> m_revealed;
    std::set<std::string> m_unhandledSchemes;
    bool m_noFileViewer = false;
};

} // namespace kavelo::sim
