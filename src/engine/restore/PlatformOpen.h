#pragma once

#include "async/Task.h"
#include "base/Url.h"
#include "platform/Launching.h"

#include <vector>

// The platform's open requests as waits of the calling task. A wait lasts until the platform
// answers, also when the task is cancelled meanwhile: once made, the request is the platform's,
// and the caller learns what came of it (the application it launched, say) before it winds down.
namespace kavelo::PlatformOpen {

// Launching::openApplication.
async::Task<platform::OpenResult> openApplication(Url applicationURL, platform::OpenConfiguration configuration);

// Launching::openURLs.
async::Task<platform::OpenResult> openURLs(
    std::vector<Url> urls, Url applicationURL, platform::OpenConfiguration configuration);

} // namespace kavelo::PlatformOpen
