import QtQuick
import Kavelo.Theme

// The keyboard-focus ring: a 2-point outline in the theme's accent just outside its parent, shown
// while `shown` (a control's `visualFocus`: focus that came by Tab, Backtab or a shortcut, not by
// a click). Place it as the last child of the control.
Rectangle {
    id: ring

    property bool shown: false
    // The parent's corner radius; the ring follows it 3 points further out.
    property real cornerRadius: Theme.controlRadius

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: -3
    z: 100
    visible: ring.shown
    radius: ring.cornerRadius + 3
    color: "transparent"
    border.width: 2
    border.color: Theme.accent
    Accessible.ignored: true
}
