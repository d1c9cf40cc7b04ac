import QtQuick
import QtQuick.Templates as T
import Kavelo.Theme

// The outlined button: surface fill with a hairline border; only the label fades while disabled.
T.Button {
    id: control

    property string symbol

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    leftPadding: 11
    rightPadding: 11
    topPadding: 7
    bottomPadding: 7
    font: Theme.font(12.5, Font.Medium)
    scale: control.pressed && !Motion.reduceMotion ? 0.98 : 1
    Accessible.name: control.text

    Behavior on scale {
        NumberAnimation {
            duration: Motion.press
            easing.type: Motion.easing
        }
    }

    contentItem: Row {
        spacing: 6
        opacity: control.enabled ? 1 : 0.45

        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.symbol.length > 0
            name: control.symbol
            tint: Theme.fg
            size: 12
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: Theme.fg
            textFormat: Text.PlainText
        }
    }

    background: Rectangle {
        radius: Theme.controlRadius
        color: Theme.surface
        border.width: 1
        border.color: Theme.hairline
    }

    FocusRing {
        shown: control.visualFocus
        cornerRadius: Theme.controlRadius
    }
}
