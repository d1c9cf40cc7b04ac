pragma ComponentBehavior: Bound

import QtQuick
import Kavelo.Model
import Kavelo.Components

// The main window's menu, opened by the library toolbar's menu button: the window's commands,
// each with its shortcut beside it (in this system's key names, from the window's shortcuts).
ThemedMenu {
    id: menu

    required property AppModel model
    property string saveKeys
    property string importKeys
    property string settingsKeys

    objectName: "mainMenu"
    title: qsTr("Kavelo")

    ThemedMenuItem {
        objectName: "mainMenuSave"
        text: qsTr("Save Current Desktop…")
        shortcut: menu.saveKeys
        onTriggered: menu.model.beginCapture()
    }
    ThemedMenuItem {
        objectName: "mainMenuImport"
        text: qsTr("Import Workspace…")
        shortcut: menu.importKeys
        onTriggered: menu.model.importWorkspace()
    }
    ThemedMenuItem {
        objectName: "mainMenuSettings"
        text: qsTr("Settings…")
        shortcut: menu.settingsKeys
        onTriggered: menu.model.showingSettings = true
    }
    ThemedMenuSeparator {}
    ThemedMenuItem {
        objectName: "mainMenuCheckForUpdates"
        text: qsTr("Check for Updates…")
        // Without an update feed the entry says why it cannot be used, where a shortcut would be.
        shortcut: menu.model.updates.hasFeed ? "" : qsTr("No update feed")
        Accessible.description: shortcut
        enabled: menu.model.updates.canCheckForUpdates
        onTriggered: menu.model.updates.checkNow()
    }
    // Only once an update is ready to install; not while something runs that a relaunch would cut.
    ThemedMenuItem {
        objectName: "mainMenuRelaunch"
        text: qsTr("Relaunch to Update")
        visible: menu.model.updates.hasReadyVersion
        height: visible ? implicitHeight : 0
        enabled: menu.model.canRelaunchForUpdate
        onTriggered: menu.model.updates.installAndRelaunch()
    }
}
