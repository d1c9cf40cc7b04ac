import QtQuick
import Kavelo.Theme
import Kavelo.Model
import Kavelo.MenuBar

// The menu-bar window: a frameless window hanging next to the tray icon. It closes when it loses
// the focus, on Escape, or when its view asks.
Window {
    id: popup

    required property AppModel model
    readonly property real margin: frame.margin
    property bool wasActive: false

    // Whether the screen composites windows: rounded with a shadow, else opaque and square.
    property bool compositing: true

    signal closeRequested

    objectName: "menuBarWindow"
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: popup.compositing ? "transparent" : Theme.surface
    width: frame.implicitWidth
    height: frame.implicitHeight

    onActiveChanged: {
        if (popup.active)
            popup.wasActive = true;
        else if (popup.wasActive)
            popup.closeRequested();
    }

    PanelFrame {
        id: frame

        anchors.fill: parent
        compositing: popup.compositing
        focus: true
        Keys.onEscapePressed: popup.closeRequested()

        MenuBarView {
            focus: true
            model: popup.model
            onCloseRequested: popup.closeRequested()
        }
    }
}
