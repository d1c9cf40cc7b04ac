import QtQuick
import Kavelo.Theme
import Kavelo.Model
import Kavelo.Components
import Kavelo.Library

// One card of the library grid: the picture of the saved layout, the workspace's icon, name and
// summary, its applications' icons, when it was last restored or saved, and a restore button. The
// preview opens the workspace's detail sheet (`open`); a right click asks for the context menu
// (`menuRequested`, at a point in the card).
Item {
    id: root

    required property AppModel model
    required property workspaceRef workspace
    property bool selected: false
    property bool compact: false
    readonly property bool hovered: hover.hovered
    readonly property color tint: Theme.color(root.workspace.color)
    // Height of the whole card: the preview and the two rows below it.
    readonly property real previewHeight: root.compact ? 104 : 136

    signal open
    signal menuRequested(point at)

    objectName: "workspaceCard"
    implicitWidth: 300
    implicitHeight: root.previewHeight + 94
    Accessible.role: Accessible.Grouping
    Accessible.name: root.workspace.name

    HoverHandler {
        id: hover
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: eventPoint => root.menuRequested(eventPoint.position)
    }

    CardSurface {
        anchors.fill: parent
        hovered: root.hovered
        selected: root.selected

        // The preview: the whole rectangle opens the detail sheet.
        Item {
            id: preview

            objectName: "cardPreview"
            x: 0
            y: 0
            width: parent.width
            height: root.previewHeight + titleRow.height + 12
            Accessible.role: Accessible.Button
            Accessible.name: "Preview " + root.workspace.name
            Accessible.onPressAction: root.open()

            TapHandler {
                onTapped: root.open()
            }

            // The muted picture area, rounded at the card's top corners only.
            Rectangle {
                width: parent.width
                height: root.previewHeight
                radius: Theme.cardRadius
                color: Theme.muted

                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: Theme.cardRadius
                    color: Theme.muted
                }
                LayoutThumbnail {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    anchors.topMargin: 14
                    anchors.bottomMargin: 14
                    snapshot: root.workspace.snapshot
                    tint: root.tint
                    iconSize: 12
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Theme.hairline
                }
            }

            Row {
                id: titleRow

                x: 14
                y: root.previewHeight + 12
                width: parent.width - 28
                spacing: 10

                IconTile {
                    icon: root.workspace.icon
                    tileColor: root.tint
                    size: 26
                }
                Column {
                    width: titleRow.width - 36
                    spacing: 3

                    Text {
                        objectName: "cardName"
                        width: parent.width
                        text: root.workspace.name
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: Theme.font(14, Font.DemiBold)
                        color: Theme.fg
                        textFormat: Text.PlainText
                    }
                    Text {
                        objectName: "cardSummary"
                        width: parent.width
                        text: TextHelpers.summary(root.workspace)
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: Theme.font(11.5, Font.Normal)
                        color: Theme.fgMuted
                        textFormat: Text.PlainText
                    }
                }
            }
        }

        // The footer row: icons, the date (the first to give way), the restore button.
        Item {
            id: footer

            x: 14
            width: parent.width - 28
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 12
            height: restoreButton.implicitHeight

            AppIconStrip {
                id: icons

                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                snapshot: root.workspace.snapshot
                size: 18
                max: 4
            }
            Text {
                objectName: "cardDate"
                anchors.left: icons.right
                anchors.leftMargin: 10
                anchors.right: restoreButton.left
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignRight
                text: LibraryLogic.cardDate(root.workspace, LibraryLogic.clock)
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.font(10.5, Font.Normal)
                color: Theme.fgMuted
                opacity: root.hovered ? 0 : 1
                textFormat: Text.PlainText

                Behavior on opacity {
                    enabled: !Motion.reduceMotion

                    NumberAnimation {
                        duration: Motion.quick
                        easing.type: Motion.easing
                    }
                }
            }
            TintedButton {
                id: restoreButton

                objectName: "cardRestore"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Restore")
                symbol: "play.fill"
                font: Theme.font(11.5, Font.DemiBold)
                tint: Theme.accent
                enabled: !root.model.restoreRunning && root.model.accessibilityGranted
                Accessible.name: qsTr("Restore ") + root.workspace.name
                onClicked: root.model.restore(root.workspace)
            }
        }
    }
}
