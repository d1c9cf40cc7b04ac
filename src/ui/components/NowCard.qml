import QtQuick
import Kavelo.Theme
import Kavelo.Model
import Kavelo.Components

// The live picture of the current desktop: a small drawing, "Right now", the counts and "Save".
// While shown it asks for a refresh once its window has the focus and then every 4 seconds, each
// put off while the person is typing (`refreshRequested`, see LiveReading); the button,
// a click on the card and the accessibility action "Save" ask for a capture (`saveRequested`).
Rectangle {
    id: root

    // The latest live snapshot; an invalid reference while none has been read.
    required property snapshotRef now
    // A capture is under way: the button is disabled.
    required property bool capturing
    property bool compact: true
    readonly property bool hovered: hover.hovered

    signal refreshRequested
    signal saveRequested

    implicitWidth: 300
    implicitHeight: layout.implicitHeight + 16
    radius: 10
    color: hover.hovered ? Theme.muted : Theme.canvas
    border.width: 1
    border.color: Theme.hairline
    objectName: "nowCard"
    Accessible.role: Accessible.Button
    Accessible.name: qsTr("Current desktop")
    Accessible.onPressAction: root.saveRequested()

    Behavior on color {
        ColorAnimation {
            duration: Motion.quick
            easing.type: Motion.easing
        }
    }

    HoverHandler {
        id: hover
    }
    TapHandler {
        onTapped: root.saveRequested()
    }

    LiveReading {
        interval: 4000
        active: root.visible && root.Window.visibility !== Window.Hidden
        window: root.Window.window
        onDue: root.refreshRequested()
    }

    Row {
        id: layout

        anchors.fill: parent
        anchors.margins: 8
        spacing: 10

        Item {
            width: 64
            height: 40
            anchors.verticalCenter: parent.verticalCenter

            LayoutThumbnail {
                anchors.fill: parent
                visible: root.now.valid
                snapshot: root.now
                tint: Theme.accent
                iconSize: 0
            }
            Rectangle {
                anchors.fill: parent
                visible: !root.now.valid
                radius: 8
                color: Theme.muted
            }
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: layout.width - 64 - saveButton.width - 2 * layout.spacing
            spacing: 2

            Row {
                spacing: 5

                Text {
                    text: qsTr("Right now")
                    font: Theme.font(13, Font.Medium)
                    color: Theme.fg
                    textFormat: Text.PlainText
                }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 5
                    height: 5
                    radius: 2.5
                    color: Theme.success
                }
            }
            Text {
                objectName: "nowSummary"
                width: parent.width
                text: root.now.valid ? TextHelpers.keptTogether(TextHelpers.liveSummary(root.now)) : qsTr("Looking…")
                // A narrow card (the menu-bar window's) takes the counts on two lines, breaking
                // between two of them, rather than cut the last one short.
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font: Theme.meta
                color: Theme.fgMuted
                textFormat: Text.PlainText
            }
        }

        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: saveButton.implicitWidth
            height: saveButton.implicitHeight

            // Takes the clicks of the disabled button, so they do not reach the card.
            MouseArea {
                anchors.fill: parent
                enabled: root.capturing
            }

            PrimaryButton {
                id: saveButton

                objectName: "nowSave"
                anchors.fill: parent
                text: qsTr("Save")
                tint: Theme.accentSolid
                enabled: !root.capturing
                onClicked: root.saveRequested()
            }
        }
    }
}
