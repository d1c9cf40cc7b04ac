pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kavelo.SimView

// The simulated desktop made visible: every display side by side, the running applications, and
// the Scramble button.
Window {
    id: root

    required property SimDesktopModel model

    objectName: "simDesktop"
    title: qsTr("Simulated Desktop")
    width: 1180
    height: 560
    minimumWidth: 640
    minimumHeight: 400
    visible: true
    color: palette.window

    SystemPalette {
        id: palette
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            Label {
                text: qsTr("Simulated desktop")
                font.bold: true
            }
            Label {
                objectName: "trustLabel"
                text: root.model.trustText
                color: palette.text
                opacity: 0.7
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "scrambleButton"
                text: qsTr("Scramble")
                Accessible.name: text
                onClicked: root.model.scramble()
            }
        }

        RowLayout {
            id: displayRow

            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 16

            Repeater {
                model: root.model.displayCount

                DisplayPanel {
                    id: displayPanel

                    required property int index

                    desktopModel: root.model
                    displayIndex: displayPanel.index
                    Layout.fillHeight: true
                    Layout.preferredWidth: displayPanel.display ? displayPanel.display.share * (displayRow.width - displayRow.spacing * (root.model.displayCount - 1)) : 0
                }
            }
        }

        ApplicationList {
            Layout.fillWidth: true
            desktopModel: root.model
        }
    }
}
