import QtQuick
import Kavelo.Theme

// One toast: a capsule floating 16 above the bottom edge. A new text rises into place while
// fading in (fades only with reduced motion); a cleared toast sinks and fades out.
Item {
    id: toast

    // Empty: no toast.
    property string message
    // The text on screen, kept while the capsule fades out.
    property string shown

    implicitWidth: capsule.width
    implicitHeight: capsule.height + 16
    width: implicitWidth
    height: implicitHeight

    onMessageChanged: {
        if (toast.message.length > 0) {
            toast.shown = toast.message;
            capsule.state = "";
            capsule.state = "shown";
        } else {
            capsule.state = "";
        }
    }

    Rectangle {
        id: capsule

        objectName: "toast"
        readonly property real offset: Motion.reduceMotion ? 0 : 8

        width: label.implicitWidth + 24
        height: label.implicitHeight + 16
        radius: height / 2
        color: Theme.raised
        border.width: 1
        border.color: Theme.hairlineStrong
        opacity: 0
        visible: opacity > 0
        y: capsule.offset

        states: State {
            name: "shown"

            PropertyChanges {
                target: capsule
                opacity: 1
                y: 0
            }
        }

        transitions: Transition {
            NumberAnimation {
                properties: "opacity,y"
                duration: Motion.standard
                easing.type: Motion.easing
            }
        }

        Text {
            id: label

            anchors.centerIn: parent
            text: toast.shown
            textFormat: Text.PlainText
            color: Theme.fg
            font: Theme.font(12, Font.Medium)
        }
    }
}
