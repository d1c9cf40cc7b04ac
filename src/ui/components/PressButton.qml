import QtQuick
import QtQuick.Templates as T
import Kavelo.Theme

// Press feedback for a button that draws its own look: the whole button scales by `pressScale`
// while pressed (not with reduce motion).
T.AbstractButton {
    id: control

    required property real pressScale

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: 0
    scale: control.pressed && !Motion.reduceMotion ? control.pressScale : 1
    Accessible.name: control.text

    Behavior on scale {
        NumberAnimation {
            duration: Motion.press
            easing.type: Motion.easing
        }
    }

    FocusRing {
        shown: control.visualFocus
        cornerRadius: Theme.controlRadius
    }
}
