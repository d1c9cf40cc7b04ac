import QtQuick
import Kavelo.Theme
import Kavelo.Model
import Kavelo.Switcher

// The "switcher" panel: 480 wide, centred and raised on the screen, floating over every desktop.
// It takes the keyboard focus and asks to close when it loses it or on an Escape its view leaves.
// The program makes it once and hides it when it closes; `reopen()` readies it for each showing.
//
// It closes once the focus has stayed away for a moment, not at the first loss: Qt's X11 layer
// can report no active window for an instant while the panel takes the focus (its own activation
// request makes the panel active at once, and a focus-out of the window before, pending for
// 100 ms, then deactivates everything until the window manager's focus-in arrives), and a panel
// that closed on that lost the focus to the window before, which took the keys typed into it.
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
            focusAway.stop();
            content.reset();
        }
    }
    onActiveChanged: {
        if (panel.active) {
            panel.wasActive = true;
            focusAway.stop();
        } else if (panel.wasActive) {
            focusAway.restart();
        }
    }

    // The focus lost and not back within 150 ms: another window has it.
    Timer {
        id: focusAway

        interval: 150
        onTriggered: {
            if (panel.visible && !panel.active)
                panel.closeRequested();
        }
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
            shown: panel.visible
            onCloseRequested: panel.closeRequested()
        }
    }
}
