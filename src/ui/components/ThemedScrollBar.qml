import QtQuick
import QtQuick.Templates as T
import Kavelo.Theme

// The interface's scroll bar: a thin rounded handle in the theme's muted ink. It shows while its
// view moves or the pointer is on it and fades a moment after; with the AlwaysOn policy it stays.
T.ScrollBar {
    id: control

    readonly property bool shown: control.policy === T.ScrollBar.AlwaysOn || (control.active && control.size < 1)

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    padding: 2
    visible: control.policy !== T.ScrollBar.AlwaysOff
    minimumSize: control.orientation === Qt.Horizontal ? control.height / control.width : control.width / control.height

    contentItem: Rectangle {
        implicitWidth: control.interactive ? 6 : 2
        implicitHeight: control.interactive ? 6 : 2
        radius: Math.min(width, height) / 2
        color: control.pressed ? Theme.fg : Theme.fgMuted
        opacity: control.shown ? 0.7 : 0

        Behavior on opacity {
            SequentialAnimation {
                // Fading out waits a moment; coming back is at once.
                PauseAnimation {
                    duration: control.shown ? 0 : 450
                }
                NumberAnimation {
                    duration: Motion.quick
                }
            }
        }
    }
}
