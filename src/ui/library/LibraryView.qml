import QtQuick
import Kavelo.Theme
import Kavelo.Model

// The workspace library, the main window's content once onboarding is done.
// Placeholder: the screen replaces this file's content and keeps its inputs.
Rectangle {
    id: view

    required property AppModel model

    objectName: "libraryView"
    implicitWidth: 820
    implicitHeight: 576
    color: Theme.canvas

    Text {
        anchors.centerIn: parent
        text: "Library"
        color: Theme.fgMuted
        font: Theme.font(15, Font.DemiBold)
    }
}
