import QtQuick
import Kavelo.Theme
import Kavelo.Model
import Kavelo.Components
import Kavelo.Library

// The wide row above the grid that shows what is open right now: a small live picture, "Right
// now" with its status dot, the counts, the open applications' icons and "Save". While it is on
// screen it asks the model for a fresh picture once its window has the focus and then every 4
// seconds, each put off while the person is typing (see LiveReading).
Rectangle {
    id: root

    required property AppModel model
    property bool compact: false
    // Where Backtab from "Save" goes; null: the item before it in the chain.
    property Item backtabTo: null
    readonly property bool hovered: hover.hovered
    readonly property bool reading: root.model.now.valid
    // Whether the refresh runs: the strip is on screen.
    readonly property bool refreshing: refresh.active

    objectName: "currentDesktopStrip"
    implicitHeight: row.implicitHeight + 20
    radius: 12
    color: Qt.rgba(Theme.accentSoft.r, Theme.accentSoft.g, Theme.accentSoft.b,
        Theme.accentSoft.a * (root.hovered ? 1 : 0.55))
    Accessible.role: Accessible.Grouping
    Accessible.name: qsTr("Current desktop")

    Behavior on color {
        ColorAnimation {
            duration: Motion.quick
            easing.type: Motion.easing
        }
    }

    HoverHandler {
        id: hover
    }

    LiveReading {
        id: refresh

        interval: 4000
        active: root.visible && root.Window.window !== null && root.Window.window.visible
        window: root.Window.window
        onDue: root.model.refreshNow()
    }

    Row {
        id: row

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 14

        // The picture tile.
        Rectangle {
            id: tile

            anchors.verticalCenter: parent.verticalCenter
            width: root.compact ? 76 : 96
            height: root.compact ? 46 : 60
            radius: 7
            color: Theme.surface
            border.width: 1
            border.color: Theme.hairline

            LayoutThumbnail {
                anchors.fill: parent
                anchors.margins: 7
                visible: root.reading
                snapshot: root.model.now
                tint: Theme.accent
                iconSize: 0
            }
            SymbolImage {
                anchors.centerIn: parent
                visible: !root.reading
                name: "macwindow"
                tint: Theme.accent
                size: 22
            }
        }

        Column {
            id: texts

            anchors.verticalCenter: parent.verticalCenter
            width: row.width - tile.width - icons.width - save.width - row.spacing * (icons.visible ? 3 : 2)
            spacing: 3

            Row {
                spacing: 6

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Right now")
                    font: Theme.font(13, Font.DemiBold)
                    color: Theme.fg
                    textFormat: Text.PlainText
                }
                Rectangle {
                    objectName: "stripStatusDot"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 6
                    height: 6
                    radius: 3
                    color: root.reading ? Theme.success : Theme.fgMuted

                    Behavior on color {
                        ColorAnimation {
                            duration: Motion.standard
                            easing.type: Motion.easing
                        }
                    }
                }
            }
            // Until the first reading, its line ("Reading your open windows…", which has no count to
            // roll), as high as the rolling line's one line. The line whose counts roll is made with
            // the first reading, then kept: named by its file, so that the window's first frame
            // neither makes it nor reads its type.
            Item {
                width: parent.width
                implicitHeight: TextHelpers.lineHeight(Theme.font(12, Font.Normal))
                visible: countsHost.item === null

                Text {
                    id: waiting

                    objectName: "stripWaiting"
                    width: parent.width
                    text: LibraryLogic.stripCounts(root.model.now)
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    font: Theme.font(12, Font.Normal)
                    color: Theme.fgMuted
                }
            }
            Loader {
                id: countsHost

                width: parent.width
                active: root.reading || countsHost.item !== null
                visible: countsHost.item !== null
                Component.onCompleted: countsHost.setSource("../Components/RollingText.qml", {
                    objectName: "stripCounts"
                })
                onLoaded: {
                    const counts = countsHost.item;
                    counts["font"] = Theme.font(12, Font.Normal);
                    counts["color"] = Qt.binding(() => Theme.fgMuted);
                    counts["text"] = Qt.binding(() => LibraryLogic.stripCounts(root.model.now));
                }
            }
        }

        AppIconStrip {
            id: icons

            anchors.verticalCenter: parent.verticalCenter
            visible: root.reading && !root.compact
            width: visible ? implicitWidth : 0
            snapshot: root.model.now
            size: 18
            // No icons while the strip hides them (the compact layout).
            max: root.reading && !root.compact ? 5 : 0
        }

        TintedButton {
            id: save

            objectName: "stripSave"
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Save")
            tint: Theme.accent
            enabled: !root.model.capturing
            onClicked: root.model.beginCapture()
            Keys.onBacktabPressed: event => {
                if (root.backtabTo !== null)
                    root.backtabTo.forceActiveFocus(Qt.BacktabFocusReason);
                else
                    event.accepted = false;
            }
        }
    }
}
