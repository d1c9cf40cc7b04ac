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
    property string helpText
    readonly property color foreground: control.active ? Theme.accent : (control.hovered ? Theme.fg : Theme.fgMuted)

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: 0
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

    contentItem: Item {
        implicitWidth: row.implicitWidth + (control.text.length > 0 ? 16 : 0)
        implicitHeight: 28

        Row {
            id: row

            anchors.centerIn: parent
            spacing: 5

            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                name: control.symbol
                tint: control.foreground
                size: control.symbolSize
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.text.length > 0
                text: control.text
                font: control.font
                color: control.foreground
            }
        }
    }

    background: Rectangle {
        radius: 6
        color: control.active ? Theme.accentSoft : (control.hovered ? Theme.muted : "transparent")
    }

    HelpTip {
        text: control.helpText
        shown: control.hovered
    }
}
