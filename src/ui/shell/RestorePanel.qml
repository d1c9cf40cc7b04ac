import QtQuick
import Kavelo.Theme
import Kavelo.Model
import Kavelo.Restore

// The "restore" panel: 380 wide, at the bottom-right corner, floating over every desktop; it never
// takes the keyboard focus. The program places it and closes it.
Window {
    id: panel

    required property AppModel model
    // Null in a panel made ahead, hidden, until a restore gives it its run.
    property RestoreRun run: null
    readonly property real margin: frame.margin

    // Whether the screen composites windows: rounded with a shadow, else opaque and square.
    property bool compositing: true
    // Whether the shown panel has laid out a frame (its first with its run).
    property bool laidOut: false

    signal closeRequested

    objectName: "restorePanel"
    // The name the window system and assistive tools know it by; the panel shows no title bar.
    title: qsTr("Restore progress")
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowDoesNotAcceptFocus
    color: panel.compositing ? "transparent" : Theme.surface
    width: frame.implicitWidth
    height: frame.implicitHeight

    // On this thread, after the frame's layout, whatever the render loop.
    onAfterAnimating: panel.laidOut = panel.visible

    PanelFrame {
        id: frame

        anchors.fill: parent
        compositing: panel.compositing

        RestoreView {
            width: 380
            model: panel.model
            run: panel.run
            headerMoves: panel.laidOut
            onCloseRequested: panel.closeRequested()
        }
    }
}
