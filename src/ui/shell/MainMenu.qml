pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic as C
import Kavelo.Theme
import Kavelo.Model

// The main window's menu, opened by the library toolbar's menu button: the window's commands,
// each with its shortcut beside it (in this system's key names, from the window's shortcuts).
C.Menu {
    id: menu

    required property AppModel model
    property string saveKeys
    property string importKeys
    property string settingsKeys

    objectName: "mainMenu"
    title: qsTr("Kavelo")
    padding: 5

    background: Rectangle {
        implicitWidth: 240
        radius: 8
        color: Theme.raised
        border.width: 1
        border.color: Theme.hairlineStrong
    }

    CommandItem {
        objectName: "mainMenuSave"
        text: qsTr("Save Current Desktop…")
        keys: menu.saveKeys
        enabled: !menu.model.capturing && menu.model.accessibilityGranted
        onTriggered: menu.model.beginCapture()
    }
    CommandItem {
        objectName: "mainMenuImport"
        text: qsTr("Import Workspace…")
        keys: menu.importKeys
        onTriggered: menu.model.importWorkspace()
    }
    CommandItem {
        objectName: "mainMenuSettings"
        text: qsTr("Settings…")
        keys: menu.settingsKeys
        onTriggered: menu.model.showingSettings = true
    }
    C.MenuSeparator {}
    CommandItem {
        objectName: "mainMenuCheckForUpdates"
        text: qsTr("Check for Updates…")
        enabled: menu.model.updates.canCheckForUpdates
        onTriggered: menu.model.updates.checkNow()
    }
    // Only once an update is ready to install; not while something runs that a relaunch would cut.
    CommandItem {
        objectName: "mainMenuRelaunch"
        text: qsTr("Relaunch to Update")
        visible: menu.model.updates.hasReadyVersion
        height: visible ? implicitHeight : 0
        enabled: menu.model.canRelaunchForUpdate
        onTriggered: menu.model.updates.installAndRelaunch()
    }

    // A command: its text at the leading edge, its shortcut (if any) at the trailing one.
    component CommandItem: C.MenuItem {
        id: item

        property string keys

        Accessible.name: item.text
        Accessible.description: item.keys

        contentItem: Item {
            implicitWidth: label.implicitWidth + (item.keys.length > 0 ? 32 + shortcut.implicitWidth : 0)
            implicitHeight: Math.max(label.implicitHeight, shortcut.implicitHeight)
            opacity: item.enabled ? 1 : 0.45

            Text {
                id: label

                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: item.text
                font: Theme.font(13, Font.Normal)
                color: item.highlighted ? Theme.accentFg : Theme.fg
            }
            Text {
                id: shortcut

                objectName: item.objectName + "Keys"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: item.keys.length > 0
                text: item.keys
                font: Theme.font(12, Font.Normal)
                color: item.highlighted ? Theme.accentFg : Theme.fgMuted
            }
        }
        background: Rectangle {
            implicitWidth: 220
            implicitHeight: 28
            radius: 5
            color: item.highlighted ? Theme.accentSolid : "transparent"
        }
    }
}
