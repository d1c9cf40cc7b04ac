import QtQuick
import Kavelo.Theme
import Kavelo.Model
import Kavelo.Components
import Kavelo.MenuBar

// One saved workspace on the menu-bar window's shelf: a click restores it with its own
// clean-slate choice; the context menu (a right click, or the menu key or Shift+F10 on the row)
// restores with a chosen mode, brings the main window forward, or captures the desktop into this
// workspace.
Item {
    id: row

    required property AppModel appModel
    required property workspaceRef workspace
    readonly property bool hovered: hover.hovered
    readonly property alias button: button
    // Whether a restore may start now (the model's rule and the permission).
    readonly property bool canRestore: MenuBarLogic.restoreEnabled(row.appModel.canRestore, row.appModel.accessibilityGranted)

    // The person chose something from the row or its menu.
    signal actionTaken

    implicitHeight: 50

    // The pointer over the row, also while its click is disabled.
    HoverHandler {
        id: hover
    }

    // The context menu opens on a right click, also while the row's click is disabled.
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: menu.popup()
    }

    RowButton {
        id: button

        objectName: "shelfRowButton"
        anchors.fill: parent
        // A row that cannot restore now neither lights up nor offers its restore pill, and is dimmed.
        selected: row.hovered && button.enabled
        text: row.workspace.name
        Accessible.name: row.workspace.name
        enabled: row.canRestore
        onClicked: {
            row.appModel.restore(row.workspace);
            row.actionTaken();
        }
        // The menu key or Shift+F10: the context menu, under the row.
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
                menu.popup(button.leftPadding, row.height);
                event.accepted = true;
            }
        }

        Item {
            objectName: "shelfRowContent"
            anchors.fill: parent
            opacity: button.enabled ? 1 : 0.45
            anchors.leftMargin: button.leftPadding
            anchors.rightMargin: button.rightPadding
            anchors.topMargin: button.topPadding
            anchors.bottomMargin: button.bottomPadding

            Rectangle {
                id: thumb

                anchors.verticalCenter: parent.verticalCenter
                width: 46
                height: 30
                radius: 5
                color: Theme.canvas
                border.width: 1
                border.color: Theme.hairline

                LayoutThumbnail {
                    anchors.fill: parent
                    anchors.margins: 3
                    snapshot: row.workspace.snapshot
                    tint: Theme.color(row.workspace.color)
                    iconSize: 0
                }
            }

            Column {
                anchors.left: thumb.right
                anchors.leftMargin: 10
                anchors.right: trailing.left
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2

                Text {
                    width: parent.width
                    text: row.workspace.name
                    font: Theme.font(13, Font.Medium)
                    color: Theme.fg
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                }
                Text {
                    id: summary

                    objectName: "shelfRowSummary"
                    width: parent.width
                    text: TextHelpers.wholeParts(TextHelpers.summary(row.workspace), summary.font, summary.width)
                    font: Theme.meta
                    color: Theme.fgMuted
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                }
            }

            Item {
                id: trailing

                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: pill.visible ? pill.width : strip.width
                height: 22

                Rectangle {
                    id: pill

                    objectName: "shelfPill"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.hovered && button.enabled
                    width: pillText.implicitWidth + 18
                    height: pillText.implicitHeight + 8
                    radius: Theme.controlRadius
                    color: Theme.accentSolid

                    Text {
                        id: pillText

                        anchors.centerIn: parent
                        text: qsTr("Restore")
                        font: Theme.font(11.5, Font.DemiBold)
                        color: Theme.accentFg
                        textFormat: Text.PlainText
                    }
                }
                AppIconStrip {
                    id: strip

                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !pill.visible
                    snapshot: row.workspace.snapshot
                    size: 14
                    max: 3
                }
            }
        }
    }

    ThemedMenu {
        id: menu

        objectName: "shelfMenu"

        Repeater {
            model: [["keep", qsTr("Keep other apps")], ["hide", qsTr("Hide other apps")], ["quit", qsTr("Quit other apps")]]

            ThemedMenuItem {
                id: modeItem

                required property var modelData

                objectName: "shelfMenu_" + modeItem.modelData[0]
                text: qsTr("Restore · ") + modeItem.modelData[1]
                Accessible.name: modeItem.text
                onTriggered: {
                    row.appModel.restore(row.workspace, modeItem.modelData[0]); // qmllint disable unqualified
                    row.actionTaken(); // qmllint disable unqualified
                }
            }
        }
        ThemedMenuItem {
            objectName: "shelfMenu_preview"
            text: qsTr("Preview in Kavelo")
            Accessible.name: text
            onTriggered: {
                row.appModel.openMain();
                row.actionTaken();
            }
        }
        ThemedMenuItem {
            objectName: "shelfMenu_update"
            text: qsTr("Update from Current Desktop")
            Accessible.name: text
            onTriggered: {
                row.appModel.beginCapture(row.workspace, false);
                row.actionTaken();
            }
        }
    }
}
