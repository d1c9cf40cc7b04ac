pragma ComponentBehavior: Bound

import QtQuick
import Kavelo.Review
import QtQuick.Templates as T
import Kavelo.Theme
import Kavelo.Components

// One application of the capture review: its checkbox and detail line, and, once disclosed, a
// checkbox per window and per context address. What each box shows comes from the review model
// (ticked exactly when its thing will be saved); a click writes the draft.
Column {
    id: row

    required property int index
    required property string bundleIdentifier
    required property string name
    required property string detail
    required property string applicationUrl
    required property bool ticked
    required property var windows
    required property var addresses
    required property ReviewModel review

    // View state: the group starts closed.
    property bool expanded: false

    objectName: "appRow_" + row.bundleIdentifier
    spacing: 2
    opacity: row.ticked ? 1 : 0.45

    Behavior on opacity {
        NumberAnimation {
            duration: Motion.quick
            easing.type: Motion.easing
        }
    }

    Item {
        width: row.width
        height: 30

        // The disclosure control.
        T.AbstractButton {
            id: disclosure

            objectName: "disclose_" + row.bundleIdentifier
            width: 18
            height: 18
            anchors.verticalCenter: parent.verticalCenter
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: (row.expanded ? qsTr("Collapse ") : qsTr("Expand ")) + row.name
            onClicked: row.expanded = !row.expanded

            contentItem: SymbolImage {
                name: "chevron.down"
                size: 12
                tint: Theme.fgMuted
                rotation: row.expanded ? 0 : -90

                Behavior on rotation {
                    NumberAnimation {
                        duration: Motion.quick
                        easing.type: Motion.easing
                    }
                }
            }

            FocusRing {
                shown: disclosure.visualFocus
                cornerRadius: 4
            }
        }

        ReviewCheck {
            objectName: "appCheck_" + row.bundleIdentifier
            x: 22
            width: parent.width - x
            height: parent.height
            ticked: row.ticked
            text: row.name
            onToggleRequested: wanted => row.review.setApplicationTicked(row.bundleIdentifier, wanted)

            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                AppIconView {
                    anchors.verticalCenter: parent.verticalCenter
                    bundleIdentifier: row.bundleIdentifier
                    url: row.applicationUrl
                    size: 20
                    Accessible.ignored: true
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.name
                    font: Theme.font(13, Font.Medium)
                    color: Theme.fg
                    textFormat: Text.PlainText
                }
            }
            Text {
                objectName: "appDetail"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: row.detail
                font: Theme.meta
                color: Theme.fgMuted
                textFormat: Text.PlainText
            }
        }
    }

    // Windows, then addresses.
    Column {
        id: contents

        visible: row.expanded
        x: 22
        width: row.width - x
        spacing: 0

        // By count, each box reading its entry: a tick changes the entries, not the boxes, which
        // keep their place and the keyboard focus.
        Repeater {
            model: row.expanded ? row.windows.length : 0

            ReviewCheck {
                id: windowCheck

                required property int index
                readonly property var entry: row.windows[index]

                objectName: "windowCheck_" + entry.key
                width: contents.width
                height: 24
                ticked: entry.ticked
                enabled: entry.enabled
                text: entry.label
                onToggleRequested: wanted => row.review.setWindowTicked(windowCheck.entry.key, wanted)

                Text {
                    id: windowLabel

                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.width - trailing.width - 12)
                    text: windowCheck.entry.label
                    elide: Text.ElideMiddle
                    font: Theme.font(12, Font.Normal)
                    color: Theme.fg
                    textFormat: Text.PlainText
                }
                Text {
                    anchors.left: windowLabel.right
                    anchors.leftMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    visible: windowCheck.entry.document.length > 0
                    width: Math.max(0, trailing.x - x - 6)
                    text: windowCheck.entry.document
                    elide: Text.ElideRight
                    font: Theme.meta
                    color: Theme.fgMuted
                    opacity: 0.75
                    textFormat: Text.PlainText
                }
                Row {
                    id: trailing

                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6

                    Text {
                        visible: windowCheck.entry.desktop.length > 0
                        text: windowCheck.entry.desktop
                        font: Theme.meta
                        color: Theme.fgMuted
                        opacity: 0.75
                        textFormat: Text.PlainText
                    }
                    Text {
                        visible: windowCheck.entry.fullscreen
                        text: qsTr("Full screen")
                        font: Theme.meta
                        color: Theme.fgMuted
                        opacity: 0.75
                        textFormat: Text.PlainText
                    }
                }
            }
        }

        Repeater {
            model: row.expanded ? row.addresses.length : 0

            ReviewCheck {
                id: addressCheck

                required property int index
                readonly property var entry: row.addresses[index]

                objectName: "addressCheck_" + entry.key
                x: 20
                width: contents.width - x
                height: 22
                ticked: entry.ticked
                enabled: entry.enabled
                text: entry.text
                onToggleRequested: wanted => row.review.setAddressTicked(addressCheck.entry.key, wanted)

                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    spacing: 5

                    SymbolImage {
                        anchors.verticalCenter: parent.verticalCenter
                        name: addressCheck.entry.symbol
                        size: 12
                        tint: Theme.fgMuted
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 17
                        text: addressCheck.entry.text
                        elide: Text.ElideMiddle
                        font: Theme.font(12, Font.Normal)
                        color: Theme.fgMuted
                        textFormat: Text.PlainText
                    }
                }
            }
        }
    }
}
