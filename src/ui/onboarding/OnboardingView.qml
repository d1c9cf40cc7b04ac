import QtQuick
import Kavelo.Theme
import Kavelo.Model

// The first-run flow, the main window's content until onboarding is done and the permission
// granted.
// Placeholder: the screen replaces this file's content and keeps its inputs.
Rectangle {
    id: view

    required property AppModel model

    objectName: "onboardingView"
    implicitWidth: 820
    implicitHeight: 576
    color: Theme.canvas

    Text {
        anchors.centerIn: parent
        text: "Welcome"
        color: Theme.fgMuted
        font: Theme.font(15, Font.DemiBold)
    }
}
