#pragma once

#include "app/records/SnapshotRef.h"
#include "app/records/WorkspaceRef.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kavelo::ui {

// The application's records as QML value types: `snapshotRef` and `workspaceRef`.
struct SnapshotRefForeign {
    Q_GADGET
    QML_FOREIGN(kavelo::app::SnapshotRef)
    QML_VALUE_TYPE(snapshotRef)
};

struct WorkspaceRefForeign {
    Q_GADGET
    QML_FOREIGN(kavelo::app::WorkspaceRef)
    QML_VALUE_TYPE(workspaceRef)
};

} // namespace kavelo::ui
