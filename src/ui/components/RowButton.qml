import QtQuick
import QtQuick.Templates as T
import Kavelo.Theme

// A list row: padded 8 × 6 on a faint rounded highlight while `selected` or pressed. The whole
// padded rectangle takes clicks.
T.AbstractButton {
    id: control

    property bool selected: false

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    leftPadding: 8
    rightPadding: 8
    topPadding: 6
    bottomPadding: 6
    Accessible.name: control.text

    background: Rectangle {
        radius: 6
        color: control.selected || control.pressed ? Qt.rgba(Theme.fg.r, Theme.fg.g, Theme.fg.b, 0.08) : "transparent"
    }

    FocusRing {
        shown: control.visualFocus
        cornerRadius: 6
    }
}
