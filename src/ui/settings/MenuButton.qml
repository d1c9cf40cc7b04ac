pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Kavelo.Theme
import Kavelo.Components

// A button that opens a menu of `entries` (texts) below itself; choosing one reports its index.
// Borderless (accent text) or as a pop-up button (bordered, with a chevron), whose menu checks the
// entry in force (`currentIndex`; -1: none).
T.Button {
    id: control

    // The menu's item texts, in order.
    required property var entries
    // The applications whose icons stand before the entries' texts, in the same order (empty: none).
    property var entryIcons: []
    property bool bordered: false
    // objectName of each item: the prefix and its index.
    property string itemPrefix: control.objectName + "Item"
    property int currentIndex: -1
    readonly property bool menuOpen: menu.opened

    signal chosen(int index)

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    leftPadding: control.bordered ? 10 : 0
    rightPadding: control.bordered ? 8 : 0
    topPadding: control.bordered ? 4 : 8
    bottomPadding: control.bordered ? 4 : 8
    font: Theme.font(control.bordered ? 12.5 : 13, Font.Normal)
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: control.text
    onClicked: menu.open()

    contentItem: Row {
        spacing: 6
        opacity: control.enabled ? 1 : 0.45

        Text {
            width: control.bordered ? control.availableWidth - 18 : implicitWidth
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: control.bordered ? Theme.fg : Theme.accent
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        SymbolImage {
            visible: control.bordered
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron.down"
            tint: Theme.fgMuted
            size: 12
        }
    }

    background: Rectangle {
        visible: control.bordered
        radius: Theme.controlRadius - 2
        color: Theme.surface
        border.width: 1
        border.color: Theme.hairlineStrong
    }

    ThemedMenu {
        id: menu

        objectName: control.objectName + "Menu"
        y: control.height + 2
        width: Math.max(control.width, implicitWidth)

        Repeater {
            model: control.entries

            ThemedMenuItem {
                id: item

                required property int index
                required property string modelData

                objectName: control.itemPrefix + index
                text: item.modelData
                bundleIdentifier: control.entryIcons[item.index] ?? ""
                checked: item.index === control.currentIndex
                onTriggered: control.chosen(item.index)
            }
        }
    }

    FocusRing {
        shown: control.visualFocus
        cornerRadius: Theme.controlRadius - 2
    }
}
