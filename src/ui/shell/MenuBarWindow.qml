import QtQuick
import Kavelo.Model
import Kavelo.MenuBar

// The menu-bar window: a frameless window hanging next to the tray icon. It closes when it loses
// the focus, on Escape, or when its view asks.
Window {
    id: popup

    required property AppModel model
    property bool wasActive: false

    signal closeRequested

    objectName: "menuBarWindow"
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: "transparent"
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
        focus: true
        Keys.onEscapePressed: popup.closeRequested()

        MenuBarView {
            focus: true
            model: popup.model
            onCloseRequested: popup.closeRequested()
        }
    }
}
