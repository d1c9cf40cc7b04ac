import QtQuick
import QtQuick.Templates as T
import Kavelo.Theme
import Kavelo.Components

// A small switch in the accent tint, without a label of its own (the row's title says what it
// does; Accessible.name carries it). `checked` follows the model; a click asks for the change.
T.Switch {
    id: control

    implicitWidth: 32
    implicitHeight: 18
    padding: 0
    // The model's value decides; a click only asks for the change.
    checkable: false
    Accessible.role: Accessible.CheckBox
    Accessible.name: control.text
    Accessible.checked: control.checked
    opacity: control.enabled ? 1 : 0.45

    indicator: Rectangle {
        width: control.width
        height: control.height
        radius: height / 2
        color: control.checked ? Theme.accentSolid : Theme.muted
        border.width: control.checked ? 0 : 1
        border.color: Theme.hairlineStrong

        Rectangle {
            x: control.checked ? parent.width - width - 2 : 2
            anchors.verticalCenter: parent.verticalCenter
            width: parent.height - 4
            height: width
            radius: width / 2
            color: "white"
            border.width: 1
            border.color: Qt.rgba(0, 0, 0, 0.12)

            Behavior on x {
                enabled: !Motion.reduceMotion

                NumberAnimation {
                    duration: Motion.quick
                    easing.type: Motion.easing
                }
            }
        }
    }
    contentItem: Item {}

    FocusRing {
        shown: control.visualFocus
        cornerRadius: height / 2
    }
}
