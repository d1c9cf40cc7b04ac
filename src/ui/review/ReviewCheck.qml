import QtQuick
import Kavelo.Review
import QtQuick.Templates as T
import Kavelo.Theme
import Kavelo.Components

// A checkbox whose tick comes from the model: a click asks for the other state (`toggleRequested`)
// and the model's answer comes back through `ticked`. Its label is `content`; `text` names it for
// accessibility.
T.AbstractButton {
    id: control

    required property bool ticked
    default property alias content: labelHolder.data
    property real labelHeight: 20

    signal toggleRequested(bool wanted)

    checkable: false
    checked: control.ticked
    focusPolicy: Qt.StrongFocus
    implicitWidth: 200
    implicitHeight: Math.max(20, control.labelHeight)
    Accessible.role: Accessible.CheckBox
    Accessible.name: control.text
    Accessible.checkable: true
    Accessible.checked: control.ticked

    onClicked: control.toggleRequested(!control.ticked)

    Rectangle {
        id: box

        objectName: "box"
        x: 0
        anchors.verticalCenter: parent.verticalCenter
        width: 14
        height: 14
        radius: 3.5
        color: control.ticked ? Theme.accentSolid : Theme.surface
        border.width: control.ticked ? 0 : 1
        border.color: control.visualFocus ? Theme.accent : Theme.hairlineStrong
        opacity: control.enabled ? 1 : 0.5

        // The tick: two strokes.
        Item {
            anchors.fill: parent
            visible: control.ticked

            Rectangle {
                x: 3
                y: 6.5
                width: 4.5
                height: 1.8
                radius: 0.9
                rotation: 45
                transformOrigin: Item.Left
                color: Theme.accentFg
            }
            Rectangle {
                x: 5.6
                y: 9.6
                width: 7.5
                height: 1.8
                radius: 0.9
                rotation: -50
                transformOrigin: Item.Left
                color: Theme.accentFg
            }
        }
    }

    Item {
        id: labelHolder

        x: box.width + 8
        width: control.width - x
        height: control.height
    }

    FocusRing {
        shown: control.visualFocus
        cornerRadius: 3.5
    }
}
