/*
 * Records what the simulated desktop was asked to open or reveal: URLs with an unhandled scheme
 * are refused, and reveals are kept unless no file viewer is set, the callback learning which.
 */
#include "platform/sim/system/SimDesktopServices.h"

#include <algorithm>
#include <cctype>

namespace kavelo::sim {

bool SimDesktopServices::openURL(const Url& url)
{
    std::string scheme(url.scheme());
    // Schemes compare in lower case, so HTTP matches a lowercase http entry.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (m_unhandledSchemes.contains(scheme))
        return false;
    m_opened.push_back(url);
    return true;
}

void SimDesktopServices::activateFileViewerSelectingURLs(
    const std::vector<Url>& urls, std::function<void(bool shown)> shown)
{
    if (!m_noFileViewer)
        m_revealed.push_back(urls);
    if (shown)
        shown(!m_noFileViewer);
}

} // namespace kavelo::sim
