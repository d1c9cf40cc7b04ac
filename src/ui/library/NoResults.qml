import QtQuick
import Kavelo.Theme
import Kavelo.Components

// What the grid shows when the query matches nothing: the message and "Clear search", which asks
// for the query to be cleared (`clearRequested`).
Column {
    id: root

    signal clearRequested

    objectName: "noResults"
    topPadding: 36
    bottomPadding: 36
    spacing: 10

    SymbolImage {
        anchors.horizontalCenter: parent.horizontalCenter
        name: "magnifyingglass"
        tint: Theme.fgMuted
        size: 25
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: qsTr("No matching workspaces")
        font: Theme.font(16, Font.DemiBold)
        color: Theme.fg
        textFormat: Text.PlainText
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: qsTr("Try a workspace name or an app, like Safari or Xcode.")
        font: Theme.font(12, Font.Normal)
        color: Theme.fgMuted
        textFormat: Text.PlainText
    }
    SecondaryButton {
        objectName: "clearSearchButton"
        anchors.horizontalCenter: parent.horizontalCenter
        text: qsTr("Clear search")
        onClicked: root.clearRequested()
    }
}
