import QtQuick
import QtQuick.Templates as T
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
        if (mainMenuHost.status !== Loader.Ready) {
            mainMenuHost.source = ""; // a making under way is dropped
            mainMenuHost.asynchronous = false;
            window.makeMainMenu();
        }
        const menu = mainMenuHost.item as T.Menu;
        menu.popup(anchor, anchor.width - menu.width, anchor.height + 4);
    }

    // Makes the main menu (a little at a time while the loader is asynchronous).
    function makeMainMenu() {
        mainMenuHost.setSource("MainMenu.qml", {
            model: window.model,
            saveKeys: saveShortcut.nativeText,
            importKeys: importShortcut.nativeText,
            settingsKeys: settingsShortcut.nativeText
        });
    }

    onFirstFrameShownChanged: {
        if (window.firstFrameShown && mainMenuHost.status === Loader.Null)
            window.makeMainMenu();
    }

    RootView {
        anchors.fill: parent
        model: window.model
        onMainMenuRequested: anchor => window.openMainMenu(anchor)
    }

    // The main menu costs the first frame as much as the rest of the window: it is made after it,
    // and named by its file, so that its types (the themed menu's) are not read for that frame.
    Loader {
        id: mainMenuHost

        asynchronous: true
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
