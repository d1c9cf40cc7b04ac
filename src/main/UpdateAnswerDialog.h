#pragma once

#include "platform/linux/FeedSoftwareUpdater.h"

#include <QUrl>
#include <functional>

namespace kavelo {

// Opens an address in the person's browser; false when none could be opened.
using PageOpener = std::function<bool(const QUrl& page)>;

// Opens `page` in the person's browser through QDesktopServices.
bool openInBrowser(const QUrl& page);

// Shows the answer of an update check the person asked for in a small window of its own: the
// text, and for a newer version with a page an "Open Page" button that opens it with `open`. When
// no browser can be opened, a window says so and gives the page's address to copy. A newer answer
// replaces a window still open.
void showUpdateAnswer(const platform::linuxos::UpdateAnswer& answer, const PageOpener& open = openInBrowser);

} // namespace kavelo
