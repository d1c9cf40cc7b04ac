import QtQuick
import Kavelo.Theme
import Kavelo.Settings

// The About pane: the program's icon, name and version.
Column {
    id: pane

    objectName: "aboutSettings"
    spacing: 0

    SettingsGroup {
        width: pane.width
        title: qsTr("About")

        GroupRow {
            verticalPadding: 8

            Row {
                spacing: 12

                Image {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 44
                    height: 44
                    sourceSize.width: 88
                    sourceSize.height: 88
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    mipmap: true
                    source: "image://brand/kavelo"
                    Accessible.ignored: true
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2

                    Text {
                        objectName: "aboutName"
                        text: qsTr("Kavelo")
                        font: Theme.font(14, Font.DemiBold)
                        color: Theme.fg
                        textFormat: Text.PlainText
                    }
                    Text {
                        objectName: "aboutVersion"
                        text: qsTr("Version ") + SettingsLogic.version
                        font: Theme.meta
                        color: Theme.fgMuted
                        textFormat: Text.PlainText
                    }
                }
            }
        }
    }
}
