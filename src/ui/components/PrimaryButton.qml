import QtQuick
import QtQuick.Templates as T
import Kavelo.Theme

// The filled button: `tint` fill (40 % while disabled), text in the accent foreground.
T.Button {
    id: control

    required property color tint
    // An optional symbol before the text.
    property string symbol
    // The focus ring, once made.
    property Item ring: null

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    leftPadding: 12
    rightPadding: 12
    topPadding: 8
    bottomPadding: 8
    font: Theme.font(12.5, Font.DemiBold)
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

        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.symbol.length > 0
            name: control.symbol
            tint: Theme.accentFg
            size: 12
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: Theme.accentFg
            textFormat: Text.PlainText
        }
    }

    background: Rectangle {
        radius: Theme.controlRadius
        color: control.tint
        opacity: control.enabled ? 1 : 0.4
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
