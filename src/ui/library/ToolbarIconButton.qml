import QtQuick
import QtQuick.Templates as T
import Kavelo.Theme
import Kavelo.Components

// An icon button of the library's toolbar: a quiet glyph that darkens on hover, sits on a soft
// accent plate while `active` and shrinks slightly while pressed (not with reduce motion). The
// content decides the size; `helpText` is its tooltip.
T.AbstractButton {
    id: control

    property bool active: false
    property string symbol
    property real symbolSize: 14
    // The symbol after the text (a menu's chevron) instead of before it.
    property bool symbolTrailing: false
    property string helpText
    // The focus ring, once made.
    property Item ring: null
    readonly property color foreground: control.active ? Theme.accent : (control.hovered ? Theme.fg : Theme.fgMuted)

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    hoverEnabled: true
    font: Theme.font(13, Font.Medium)
    scale: control.pressed && !Motion.reduceMotion ? 0.95 : 1
    Accessible.role: Accessible.Button
    Accessible.name: control.text
    Accessible.description: control.helpText

    Behavior on scale {
        NumberAnimation {
            duration: Motion.press
            easing.type: Motion.easing
        }
    }

    leftPadding: control.text.length > 0 ? 8 : Math.max(0, (control.width - control.implicitContentWidth) / 2)
    rightPadding: control.text.length > 0 ? 8 : 0
    topPadding: Math.max(0, (28 - control.implicitContentHeight) / 2)
    bottomPadding: control.topPadding

    contentItem: Row {
        spacing: 5
        layoutDirection: control.symbolTrailing ? Qt.RightToLeft : Qt.LeftToRight

        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            // Drawn once the button is shown (the back button is hidden until the settings open).
            name: control.visible ? control.symbol : ""
            tint: control.foreground
            size: control.symbolSize
        }
        // Made while the button has a text and is shown: a hidden text is laid out all the same, in
        // a font of its own (the icon-only buttons have none, the back button is hidden until the
        // settings open).
        Loader {
            anchors.verticalCenter: parent.verticalCenter
            active: control.text.length > 0 && control.visible
            visible: active

            // qmllint disable unqualified
            sourceComponent: Text {
                text: control.text
                font: control.font
                color: control.foreground
                textFormat: Text.PlainText
            }
            // qmllint enable unqualified
        }
    }

    background: Rectangle {
        radius: 6
        color: control.active ? Theme.accentSoft : (control.hovered ? Theme.muted : "transparent")
    }

    onPressed: tip.dismissed = true
    // The focus ring, made the first time the button shows it: a window opens with many buttons,
    // and few ever take the focus from the keyboard. Named by its file, so that its type is not
    // read for the window's first frame either.
    onVisualFocusChanged: {
        if (control.visualFocus && control.ring === null)
            control.ring = Qt.createComponent("../Components/FocusRing.qml").createObject(control, {
                cornerRadius: 6,
                shown: Qt.binding(() => control.visualFocus)
            }) as Item;
    }

    HelpTip {
        id: tip

        text: control.helpText
        shown: control.hovered
    }
}
