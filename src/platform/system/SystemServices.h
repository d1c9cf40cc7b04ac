#pragma once

#include "platform/system/DesktopServices.h"
#include "platform/system/FolderWatcher.h"
#include "platform/system/HotKeyService.h"
#include "platform/system/LoginItemService.h"
#include "platform/system/PowerEvents.h"
#include "platform/system/RandomSource.h"
#include "platform/system/SoftwareUpdater.h"
#include "platform/system/UserDefaults.h"
#include "platform/system/WindowSystem.h"

namespace kavelo::platform {

// The operating-system facilities of the program itself (not of the desktop it manages), handed
// to the application model through its constructor. None is owned here.
struct SystemServices {
    UserDefaults& defaults;
    HotKeyService& hotKeys;
    LoginItemService& loginItem;
    SoftwareUpdater& updater;
    PowerEvents& power;
    DesktopServices& desktop;
    RandomSource& random;
    WindowSystem& windows;
    FolderWatcher& folders;
};

} // namespace kavelo::platform
