#pragma once

#include "base/Timestamp.h"
#include "base/Uuid.h"
#include "engine/model/CleanSlateMode.h"
#include "engine/model/WorkspaceSnapshot.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kavelo {

// One saved workspace, identified by its id, which is fixed when the record is made. No value
// equality.
class Workspace {
public:
    static constexpr std::int64_t currentSchemaVersion = 2;
    // The palette names a workspace's colour may take, in the order the capture review shows them.
    static constexpr std::array<std::string_view, 8> colors { "coral", "amber", "lime", "teal", "sky", "violet", "rose",
        "slate" };

    // Sets schemaVersion to currentSchemaVersion and createdAt and updatedAt to one instant, now;
    // lastRestoredAt and cleanSlate stay none.
    Workspace(Uuid id, std::string name, std::string icon, std::string color, WorkspaceSnapshot snapshot);

    const Uuid& id() const { return m_id; }

    // A new workspace made by the constructor from a new random id, `name`, and this workspace's
    // icon, colour and snapshot (so: schema version 2, created and updated now, never restored, no
    // clean-slate choice). This workspace is unchanged.
    Workspace importedCopy(std::string name) const;

    std::int64_t schemaVersion = currentSchemaVersion;

private:
    Uuid m_id;

public:
    std::string name;
    std::string icon; // symbol name of the workspace's icon
    std::string color; // one of `colors` (not checked)
    Timestamp createdAt;
    Timestamp updatedAt; // when the contents or name last changed
    std::optional<Timestamp> lastRestoredAt;
    std::optional<CleanSlateMode> cleanSlate; // the workspace's own choice for a restore
    WorkspaceSnapshot snapshot;
};

} // namespace kavelo
