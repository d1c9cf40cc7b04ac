import QtQuick
import Kavelo.Theme
import Kavelo.Model

// The restore-progress view, the content of the "restore" panel (380 wide, its height its own).
// It paints its own rounded surface; `closeRequested()` closes the panel.
// Placeholder: the screen replaces this file's content and keeps its inputs.
Rectangle {
    id: view

    required property AppModel model
    required property RestoreRun run
    signal closeRequested()

    objectName: "restoreView"
    implicitWidth: 380
    implicitHeight: 120
    radius: 14
    color: Theme.surface
    border.width: 1
    border.color: Qt.rgba(Theme.hairlineStrong.r, Theme.hairlineStrong.g, Theme.hairlineStrong.b, 0.7 * Theme.hairlineStrong.a)

    Text {
        anchors.centerIn: parent
        text: "Restore"
        color: Theme.fgMuted
        font: Theme.font(15, Font.DemiBold)
    }
}
