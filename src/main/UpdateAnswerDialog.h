#pragma once

#include "platform/linux/FeedSoftwareUpdater.h"

namespace kavelo {

// Shows the answer of an update check the person asked for in a small window of its own: the
// text, and for a newer version with a page an "Open Page" button that opens it in the browser.
// A newer answer replaces a window still open.
void showUpdateAnswer(const platform::linuxos::UpdateAnswer& answer);

} // namespace kavelo
