import QtQuick
import Kavelo.Model
import Kavelo.Components

// A card's context menu, one for every card: the actions on `workspace`, the card it was opened
// on. Preview and Delete… are the library's to carry out (the detail sheet, the confirmation).
ThemedMenu {
    id: menu

    required property AppModel model
    property workspaceRef workspace

    signal previewRequested
    signal deleteRequested

    objectName: "cardMenu"

    ThemedMenuItem {
        objectName: "menuRestore"
        text: qsTr("Restore")
        enabled: !menu.model.restoreRunning
        onTriggered: menu.model.restore(menu.workspace)
    }
    ThemedMenuItem {
        objectName: "menuPreview"
        text: qsTr("Preview")
        onTriggered: menu.previewRequested()
    }
    ThemedMenuSeparator {}
    ThemedMenuItem {
        objectName: "menuUpdate"
        text: qsTr("Update from Current Desktop")
        onTriggered: menu.model.beginCapture(menu.workspace)
    }
    ThemedMenuItem {
        objectName: "menuDuplicate"
        text: qsTr("Duplicate")
        onTriggered: menu.model.duplicate(menu.workspace)
    }
    ThemedMenuItem {
        objectName: "menuExport"
        text: qsTr("Export…")
        // The menu goes before the save dialog comes, not behind it.
        onTriggered: {
            menu.close();
            menu.model.exportWorkspace(menu.workspace);
        }
    }
    ThemedMenuSeparator {}
    ThemedMenuItem {
        objectName: "menuDelete"
        text: qsTr("Delete…")
        onTriggered: menu.deleteRequested()
    }
}
