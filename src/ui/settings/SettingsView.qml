import QtQuick
import Kavelo.Theme
import Kavelo.Model

// The settings screen, shown inside the library while model.showingSettings is true.
// Placeholder: the screen replaces this file's content and keeps its inputs.
Rectangle {
    id: view

    required property AppModel model

    objectName: "settingsView"
    implicitWidth: 820
    implicitHeight: 520
    color: Theme.canvas

    Text {
        anchors.centerIn: parent
        text: "Settings"
        color: Theme.fgMuted
        font: Theme.font(15, Font.DemiBold)
    }
}
