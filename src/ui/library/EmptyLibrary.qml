import QtQuick
import Kavelo.Theme
import Kavelo.Model
import Kavelo.Components

// What the library shows while no workspace is saved: the illustration, a headline, a short
// explanation and the button that starts the first capture. Centred in the space it is given.
Item {
    id: root

    required property AppModel model

    objectName: "emptyLibrary"
    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    Column {
        id: column

        anchors.centerIn: parent
        width: Math.min(root.width, Math.max(implicitWidth, 0))
        spacing: 14

        WindowsIllustration {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 112
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, root.width)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: qsTr("Make room for your next idea.")
            font: {
                const f = Theme.font(22, Font.DemiBold);
                f.letterSpacing = -0.5;
                return f;
            }
            color: Theme.fg
            textFormat: Text.PlainText
        }
        Text {
            objectName: "emptyExplanation"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, root.width)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            lineHeightMode: Text.FixedHeight
            lineHeight: 13 * 1.25 + 3
            text: qsTr("Save this desktop as a workspace. Your apps and windows\nwill be ready when you come back.")
            font: Theme.font(13, Font.Normal)
            color: Theme.fgMuted
            textFormat: Text.PlainText
        }
        // The button, with 6 more above it.
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: firstSave.implicitWidth
            height: firstSave.implicitHeight + 6

            PrimaryButton {
                id: firstSave

                objectName: "saveFirstWorkspace"
                anchors.bottom: parent.bottom
                text: qsTr("Save your first workspace")
                tint: Theme.accentSolid
                enabled: !root.model.capturing
                onClicked: root.model.beginCapture()
            }
        }
    }
}
