import QtQuick
import Kavelo.Theme
import Kavelo.Model

// The content of the menu-bar window (opened by the tray icon). `closeRequested()` closes the
// window.
// Placeholder: the screen replaces this file's content and keeps its inputs.
Rectangle {
    id: view

    required property AppModel model
    signal closeRequested()

    objectName: "menuBarView"
    implicitWidth: 320
    implicitHeight: 360
    radius: 14
    color: Theme.surface
    border.width: 1
    border.color: Qt.rgba(Theme.hairlineStrong.r, Theme.hairlineStrong.g, Theme.hairlineStrong.b, 0.7 * Theme.hairlineStrong.a)

    Text {
        anchors.centerIn: parent
        text: "Kavelo"
        color: Theme.fgMuted
        font: Theme.font(15, Font.DemiBold)
    }
}
