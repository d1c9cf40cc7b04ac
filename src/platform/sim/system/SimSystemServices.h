#pragma once

#include "platform/sim/system/SimDesktopServices.h"
#include "platform/sim/system/SimFolderWatcher.h"
#include "platform/sim/system/SimHotKeyService.h"
#include "platform/sim/system/SimLoginItem.h"
#include "platform/sim/system/SimPowerEvents.h"
#include "platform/sim/system/SimRandomSource.h"
#include "platform/sim/system/SimSoftwareUpdater.h"
#include "platform/sim/system/SimUserDefaults.h"
#include "platform/sim/system/SimWindowSystem.h"
#include "platform/system/SystemServices.h"

#include <cstdint>

namespace kavelo::sim {

// One simulated facility of each kind, owned together; services() is the view the application
// model takes. Not copyable or movable: the view refers to the members.
class SimSystemServices {
public:
    explicit SimSystemServices(std::uint64_t randomSeed = 1)
        : random(randomSeed)
    {
    }
    SimSystemServices(const SimSystemServices&) = delete;
    SimSystemServices& operator=(const SimSystemServices&) = delete;

    SimUserDefaults defaults;
    SimHotKeyService hotKeys;
    SimLoginItem loginItem;
    SimSoftwareUpdater updater;
    SimPowerEvents power;
    SimDesktopServices desktop;
    SimRandomSource random;
    SimWindowSystem windows;
    SimFolderWatcher folders;

    platform::SystemServices services()
    {
        return { defaults, hotKeys, loginItem, updater, power, desktop, random, windows, folders };
    }
};

} // namespace kavelo::sim
