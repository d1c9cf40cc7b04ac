import QtQuick
import Kavelo.Theme
import Kavelo.Model
import Kavelo.Restore

// The "restore" panel: 380 wide, at the bottom-right corner, floating over every desktop; it never
// takes the keyboard focus. The program places it and closes it.
Window {
    id: panel

    required property AppModel model
    required property RestoreRun run
    readonly property real margin: frame.margin

    // Whether the screen composites windows: rounded with a shadow, else opaque and square.
    property bool compositing: true

    signal closeRequested

    objectName: "restorePanel"
    // The name the window system and assistive tools know it by; the panel shows no title bar.
    title: qsTr("Restore progress")
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowDoesNotAcceptFocus
    color: panel.compositing ? "transparent" : Theme.surface
    width: frame.implicitWidth
    height: frame.implicitHeight

    PanelFrame {
        id: frame

        anchors.fill: parent
        compositing: panel.compositing

        RestoreView {
            width: 380
            model: panel.model
            run: panel.run
            onCloseRequested: panel.closeRequested()
        }
    }
}
