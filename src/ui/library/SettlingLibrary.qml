import QtQuick
import Kavelo.Theme
import Kavelo.Components

// What the library shows while its list is empty but a workspace file is left out until it
// settles (another program still writing it, or damage that its backup stands for once it has
// stopped changing): the person has a workspace on its way, not an empty library. Centred in the
// space it is given.
Item {
    id: root

    objectName: "settlingLibrary"
    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    Column {
        id: column

        anchors.centerIn: parent
        width: Math.min(root.width, Math.max(implicitWidth, 0))
        spacing: 10

        SymbolImage {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "clock.arrow.circlepath"
            tint: Theme.fgMuted
            size: 28
        }
        Text {
            objectName: "settlingTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, root.width)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: qsTr("A workspace file is being changed.")
            font: Theme.font(16, Font.DemiBold)
            color: Theme.fg
            textFormat: Text.PlainText
        }
        Text {
            objectName: "settlingExplanation"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, root.width)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: qsTr("Its workspace shows here once the file has stopped changing for a few seconds.")
            font: Theme.font(13, Font.Normal)
            color: Theme.fgMuted
            textFormat: Text.PlainText
        }
    }
}
