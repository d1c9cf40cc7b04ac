pragma ComponentBehavior: Bound

import QtQuick
import Kavelo.Theme
import Kavelo.Components

// A row of text segments in one tray, the chosen one filled with the solid accent. It keeps no
// selection of its own: `selection` is the owner's value, and a click reports its option through
// `activated` (also for the selected one).
Rectangle {
    id: control

    // The options (compared with ===) and their texts, in display order.
    required property var options
    required property var labels
    required property var selection
    // objectName of each segment: the prefix and the option's label.
    property string segmentPrefix: "segment"

    signal activated(var option)

    implicitWidth: segments.implicitWidth + 4
    implicitHeight: segments.implicitHeight + 4
    radius: Theme.controlRadius
    color: Theme.muted
    border.width: 1
    border.color: Theme.hairline

    Row {
        id: segments

        x: 2
        y: 2
        spacing: 2

        Repeater {
            model: control.options.length

            PressButton {
                id: segment

                required property int index
                readonly property bool chosen: control.selection === control.options[index]

                objectName: control.segmentPrefix + control.labels[index]
                pressScale: 0.98
                text: control.labels[index]
                checkable: false
                Accessible.role: Accessible.Button
                Accessible.name: segment.text
                Accessible.checked: segment.chosen
                leftPadding: 12
                rightPadding: 12
                topPadding: 5
                bottomPadding: 5
                onClicked: control.activated(control.options[index])

                background: Rectangle {
                    radius: Theme.controlRadius - 1
                    color: Theme.accentSolid
                    opacity: segment.chosen ? 1 : 0

                    Behavior on opacity {
                        NumberAnimation {
                            duration: Motion.quick
                            easing.type: Motion.easing
                        }
                    }
                }
                contentItem: Text {
                    text: segment.text
                    font: Theme.font(12, segment.chosen ? Font.DemiBold : Font.Medium)
                    color: segment.chosen ? Theme.accentFg : Theme.fg
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    textFormat: Text.PlainText

                    Behavior on color {
                        ColorAnimation {
                            duration: Motion.quick
                            easing.type: Motion.easing
                        }
                    }
                }
            }
        }
    }
}
