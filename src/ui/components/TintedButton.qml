import QtQuick
import QtQuick.Templates as T
import Kavelo.Theme

// The soft button: pale accent fill and `tint` text; hovering swaps to a `tint` fill with light
// text. The whole button fades to 45 % while disabled.
T.Button {
    id: control

    required property color tint
    property string symbol
    // The focus ring, once made.
    property Item ring: null

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    leftPadding: 10
    rightPadding: 10
    topPadding: 6
    bottomPadding: 6
    hoverEnabled: true
    font: Theme.font(12, Font.DemiBold)
    opacity: enabled ? 1 : 0.45
    scale: control.pressed && !Motion.reduceMotion ? 0.98 : 1
    Accessible.name: control.text

    Behavior on scale {
        NumberAnimation {
            duration: Motion.press
            easing.type: Motion.easing
        }
    }

    contentItem: Row {
        spacing: 5

        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.symbol.length > 0
            name: control.symbol
            tint: control.hovered ? Theme.accentFg : control.tint
            size: 11
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: control.hovered ? Theme.accentFg : control.tint
            textFormat: Text.PlainText

            Behavior on color {
                ColorAnimation {
                    duration: Motion.quick
                    easing.type: Motion.easing
                }
            }
        }
    }

    background: Rectangle {
        radius: Theme.controlRadius
        color: control.hovered ? control.tint : Theme.accentSoft

        Behavior on color {
            ColorAnimation {
                duration: Motion.quick
                easing.type: Motion.easing
            }
        }
    }

    // The focus ring, made the first time the button shows it: a window opens with many buttons,
    // and few ever take the focus from the keyboard. Named by its file, so that its type is not
    // read for the window's first frame either.
    onVisualFocusChanged: {
        if (control.visualFocus && control.ring === null)
            control.ring = Qt.createComponent("FocusRing.qml").createObject(control, {
                cornerRadius: Theme.controlRadius,
                shown: Qt.binding(() => control.visualFocus)
            }) as Item;
    }
}
