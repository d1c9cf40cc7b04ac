import QtQuick
import Kavelo.Theme

// One toast: a capsule floating 16 above the bottom edge, never wider than `maximumWidth`: a
// longer text is cut in its middle, so that both its start and its end can be read. A new text
// rises into place while fading in (fades only with reduced motion); a cleared toast sinks and
// fades out.
Item {
    id: toast

    // Empty: no toast.
    property string message
    // The text on screen, kept while the capsule fades out.
    property string shown
    // The widest the capsule may be (its host's width less a margin).
    // (Unbounded until the host sets it.)
    property real maximumWidth: 100000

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

        width: Math.max(48, Math.min(label.implicitWidth + 24, toast.maximumWidth))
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

            objectName: "toastText"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, capsule.width - 24)
            elide: Text.ElideMiddle
            text: toast.shown
            textFormat: Text.PlainText
            color: Theme.fg
            font: Theme.font(12, Font.Medium)
        }
    }
}
