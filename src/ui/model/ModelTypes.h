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
// properties (`required property AppModel model`). None of them is made by QML. The list
// models are not registered: they are final with a default constructor, from which Qt 6.4's type
// registration would derive; views reach them through the model's properties.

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

struct SettingsModelForeign {
    Q_GADGET
    QML_FOREIGN(kavelo::app::SettingsModel)
    QML_NAMED_ELEMENT(SettingsModel)
    QML_UNCREATABLE("The settings are made by the application model.")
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
