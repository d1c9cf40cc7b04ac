#pragma once

#include "engine/restore/RestoreReport.h"

#include <functional>

namespace kavelo::Restore {

// Where a step of the restore hands each item it makes, the moment it is made. Called on the
// main thread, synchronously, once per item.
using ItemCallback = std::function<void(const RestoreReport::Item&)>;

} // namespace kavelo::Restore
