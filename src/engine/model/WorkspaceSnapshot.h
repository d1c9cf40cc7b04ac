#pragma once

#include "base/Timestamp.h"
#include "engine/model/ApplicationSnapshot.h"
#include "engine/model/DesktopSnapshot.h"
#include "engine/model/DisplaySnapshot.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kavelo {

// One capture of the desktops. No value equality.
struct WorkspaceSnapshot {
    Timestamp capturedAt;
    std::vector<DisplaySnapshot> displays; // in the order the display list gave them
    std::optional<std::vector<DesktopSnapshot>> desktops; // the user desktops present at capture
    std::optional<std::vector<std::string>> notes; // remarks of the capture
    std::vector<ApplicationSnapshot> applications; // in capture order

    WorkspaceSnapshot() = default;
    // Stores `desktops` as present (possibly empty); leaves `notes` none.
    WorkspaceSnapshot(Timestamp capturedAt, std::vector<DisplaySnapshot> displays,
        std::vector<DesktopSnapshot> desktops, std::vector<ApplicationSnapshot> applications)
        : capturedAt(capturedAt)
        , displays(std::move(displays))
        , desktops(std::move(desktops))
        , applications(std::move(applications))
    {
    }

    // Computed afresh on every call.
    std::size_t desktopCount() const; // 0 when desktops is none
    std::size_t windowCount() const; // a window holding native tabs counts once
    // Context addresses of every integration but "finder", plus native tabs of every application
    // but the file manager ("com.apple.finder").
    std::size_t tabCount() const;
    // Context addresses of the "finder" integration. Native tabs never count as folders.
    std::size_t folderCount() const;
};

} // namespace kavelo
