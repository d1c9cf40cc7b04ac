import QtQuick
import Kavelo.Theme
import Kavelo.Model

// The content of the switcher panel (480 wide, its height its own), starting with an empty query
// and the first row selected. It paints its own rounded surface; `closeRequested()` closes the
// panel (a pick, its own keys, Escape).
// Placeholder: the screen replaces this file's content and keeps its inputs.
Rectangle {
    id: view

    required property AppModel model
    signal closeRequested()

    objectName: "switcherView"
    implicitWidth: 480
    implicitHeight: 300
    radius: 14
    color: Theme.surface
    border.width: 1
    border.color: Qt.rgba(Theme.hairlineStrong.r, Theme.hairlineStrong.g, Theme.hairlineStrong.b, 0.7 * Theme.hairlineStrong.a)

    Text {
        anchors.centerIn: parent
        text: "Switcher"
        color: Theme.fgMuted
        font: Theme.font(15, Font.DemiBold)
    }
}
