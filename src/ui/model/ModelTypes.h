#pragma once

#include "app/AppModel.h"
#include "app/CaptureDraft.h"
#include "app/RestoreItemListModel.h"
#include "app/RestoreRun.h"
#include "app/SettingsModel.h"
#include "app/WorkspaceListModel.h"
#include "app/controllers/LoginItemController.h"
#include "app/controllers/UpdateController.h"

#include <QObject>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace kavelo::ui {

// The application model's objects as QML types, so that views can name them in their required
// properties (`required property AppModel model`). None of them is made by QML. The two list
// models are known to QML without a name (they are final with a default constructor, which a
// named type's registration would derive from).

struct AppModelForeign {
    Q_GADGET
    QML_FOREIGN(kavelo::app::AppModel)
    QML_NAMED_ELEMENT(AppModel)
    QML_UNCREATABLE("The application model is made by the program.")
};

struct CaptureDraftForeign {
    Q_GADGET
    QML_FOREIGN(kavelo::app::CaptureDraft)
    QML_NAMED_ELEMENT(CaptureDraft)
    QML_UNCREATABLE("Capture drafts are made by the application model.")
};

struct RestoreRunForeign {
    Q_GADGET
    QML_FOREIGN(kavelo::app::RestoreRun)
    QML_NAMED_ELEMENT(RestoreRun)
    QML_UNCREATABLE("Restore runs are made by the application model.")
};

struct RestoreItemListModelForeign {
    Q_GADGET
    QML_FOREIGN(kavelo::app::RestoreItemListModel)
    QML_ANONYMOUS
};

struct SettingsModelForeign {
    Q_GADGET
    QML_FOREIGN(kavelo::app::SettingsModel)
    QML_NAMED_ELEMENT(SettingsModel)
    QML_UNCREATABLE("The settings are made by the application model.")
};

struct WorkspaceListModelForeign {
    Q_GADGET
    QML_FOREIGN(kavelo::app::WorkspaceListModel)
    QML_ANONYMOUS
};

struct LoginItemControllerForeign {
    Q_GADGET
    QML_FOREIGN(kavelo::app::LoginItemController)
    QML_NAMED_ELEMENT(LoginItemController)
    QML_UNCREATABLE("Made by the application model.")
};

struct UpdateControllerForeign {
    Q_GADGET
    QML_FOREIGN(kavelo::app::UpdateController)
    QML_NAMED_ELEMENT(UpdateController)
    QML_UNCREATABLE("Made by the application model.")
};

} // namespace kavelo::ui
