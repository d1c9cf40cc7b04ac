#pragma once

#include "base/Url.h"

#include <vector>

namespace kavelo::platform {

// Opening addresses and showing files (NSWorkspace openURL: and
// activateFileViewerSelectingURLs:).
class DesktopServices {
public:
    virtual ~DesktopServices() = default;

    // False when nothing could open the address.
    virtual bool openURL(const Url& url) = 0;
    // Shows the file manager with these files or folders selected.
    virtual void activateFileViewerSelectingURLs(const std::vector<Url>& urls) = 0;
};

} // namespace kavelo::platform
