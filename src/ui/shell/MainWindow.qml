import QtQuick
import Kavelo.Theme
import Kavelo.Model

// The main window: the root view, and the main menu's commands as window shortcuts. The program
// finds it by its objectName "main", never by its title. Each key sequence is defined here once
// (Qt ignores a sequence defined twice in one window), so the views inside define none of these.
Window {
    id: window

    required property AppModel model

    objectName: "main"
    title: qsTr("Kavelo")
    minimumWidth: 640
    minimumHeight: 440
    width: 820
    height: 576
    color: Theme.canvas

    RootView {
        anchors.fill: parent
        model: window.model
    }

    // "Save Current Desktop…"
    Shortcut {
        objectName: "saveShortcut"
        sequence: "Ctrl+S"
        context: Qt.WindowShortcut
        onActivated: window.model.beginCapture()
    }

    // "Import Workspace…"
    Shortcut {
        objectName: "importShortcut"
        sequence: "Ctrl+I"
        context: Qt.WindowShortcut
        onActivated: window.model.importWorkspace()
    }

    // "Settings…"
    Shortcut {
        objectName: "settingsShortcut"
        sequence: "Ctrl+,"
        context: Qt.WindowShortcut
        onActivated: {
            window.model.openMain();
            window.model.showingSettings = true;
        }
    }
}
