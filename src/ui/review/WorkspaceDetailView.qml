import QtQuick
import Kavelo.Theme
import Kavelo.Model
import Kavelo.Components

// The detail sheet of one workspace (600 × 620); `done()` asks its host to close it.
// Placeholder: the screen replaces this file's content and keeps its inputs.
Rectangle {
    id: view

    required property AppModel model
    required property workspaceRef workspace
    signal done()

    objectName: "workspaceDetailView"
    implicitWidth: 600
    implicitHeight: 620
    color: Theme.canvas

    Text {
        anchors.centerIn: parent
        text: "Workspace"
        color: Theme.fgMuted
        font: Theme.font(15, Font.DemiBold)
    }
}
