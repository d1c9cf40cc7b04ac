#pragma once

#include "base/Url.h"

#include <functional>
#include <vector>

namespace kavelo::platform {

// Opening addresses and showing files (NSWorkspace openURL: and
// activateFileViewerSelectingURLs:).
class DesktopServices {
public:
    virtual ~DesktopServices() = default;

    // False when nothing could open the address.
    virtual bool openURL(const Url& url) = 0;
    // Shows the file manager with these files or folders selected. `shown`, when given, is called
    // once, on the main thread and possibly after this returns, with whether a file manager took
    // them.
    virtual void activateFileViewerSelectingURLs(
        const std::vector<Url>& urls, std::function<void(bool shown)> shown = {})
        = 0;
};

} // namespace kavelo::platform
