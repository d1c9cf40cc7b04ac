import QtQuick
import Kavelo.Theme
import Kavelo.Model
import Kavelo.Switcher

// The "switcher" panel: 480 wide, centred and raised on the screen, floating over every desktop.
// It takes the keyboard focus and asks to close when it loses it or on an Escape its view leaves.
// The program makes it once and hides it when it closes; `reopen()` readies it for each showing.
Window {
    id: panel

    required property AppModel model
    readonly property real margin: frame.margin
    property bool wasActive: false

    // Whether the screen composites windows: rounded with a shadow, else opaque and square.
    property bool compositing: true

    signal closeRequested

    objectName: "switcherPanel"
    // The name the window system and assistive tools know it by; the panel shows no title bar.
    title: qsTr("Switcher")
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: panel.compositing ? "transparent" : Theme.surface
    width: frame.implicitWidth
    height: frame.implicitHeight

    // About to be shown (the first time too): the panel is kept hidden between its openings.
    function reopen() {
        panel.wasActive = false;
        content.opened();
    }

    onVisibleChanged: {
        if (!panel.visible) {
            panel.wasActive = false;
            content.reset();
        }
    }
    onActiveChanged: {
        if (panel.active)
            panel.wasActive = true;
        else if (panel.wasActive)
            panel.closeRequested();
    }

    PanelFrame {
        id: frame

        anchors.fill: parent
        compositing: panel.compositing
        focus: true
        Keys.onEscapePressed: panel.closeRequested()

        SwitcherView {
            id: content

            width: 480
            focus: true
            model: panel.model
            onCloseRequested: panel.closeRequested()
        }
    }
}
