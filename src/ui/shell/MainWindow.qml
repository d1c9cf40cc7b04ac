import QtQuick
import Kavelo.Theme
import Kavelo.Model

// The main window: the root view, the main menu (opened by the toolbar's menu button) and its
// commands as window shortcuts. The program finds it by its objectName "main", never by its
// title. Each key sequence is defined here once (Qt ignores a sequence defined twice in one
// window), so the views inside define none of these; the menu shows their native texts.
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

    // Set by the shell once the first frame is out.
    property bool firstFrameShown: false

    // Opens the main menu below `anchor`; made at once when the person is quicker than the moment
    // after the first frame.
    function openMainMenu(anchor: Item) {
        mainMenuHost.asynchronous = false; // completes a making under way
        mainMenuHost.active = true;
        const menu = mainMenuHost.item as MainMenu;
        menu.popup(anchor, anchor.width - menu.width, anchor.height + 4);
    }

    RootView {
        anchors.fill: parent
        model: window.model
        onMainMenuRequested: anchor => window.openMainMenu(anchor)
    }

    // The main menu costs the first frame as much as the rest of the window: it is made after it.
    Loader {
        id: mainMenuHost

        active: window.firstFrameShown
        asynchronous: true

        // The component reaches the window's ids, which the lint cannot follow into it.
        // qmllint disable unqualified
        sourceComponent: MainMenu {
            model: window.model
            saveKeys: saveShortcut.nativeText
            importKeys: importShortcut.nativeText
            settingsKeys: settingsShortcut.nativeText
        }
        // qmllint enable unqualified
    }

    // "Save Current Desktop…"
    Shortcut {
        id: saveShortcut

        objectName: "saveShortcut"
        sequence: "Ctrl+S"
        context: Qt.WindowShortcut
        onActivated: window.model.beginCapture()
    }

    // "Import Workspace…"
    Shortcut {
        id: importShortcut

        objectName: "importShortcut"
        sequence: "Ctrl+I"
        context: Qt.WindowShortcut
        onActivated: window.model.importWorkspace()
    }

    // "Settings…"
    Shortcut {
        id: settingsShortcut

        objectName: "settingsShortcut"
        sequence: "Ctrl+,"
        context: Qt.WindowShortcut
        onActivated: {
            window.model.openMain();
            window.model.showingSettings = true;
        }
    }
}
