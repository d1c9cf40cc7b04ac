pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kavelo.SimView

// The running applications, each with its number of windows, whether it is hidden (with a Show
// button), and a Quit button.
Flow {
    id: applicationList

    required property SimDesktopModel desktopModel

    spacing: 8

    Repeater {
        model: applicationList.desktopModel.applications

        Frame {
            id: entry

            required property var modelData

            padding: 4

            RowLayout {
                spacing: 6

                Label {
                    text: entry.modelData.name
                    Layout.leftMargin: 4
                }
                Label {
                    text: entry.modelData.windowsText
                    opacity: 0.6
                }
                Button {
                    objectName: "showButton_" + entry.modelData.bundleIdentifier
                    visible: entry.modelData.hidden
                    text: qsTr("Show")
                    Accessible.name: qsTr("Show %1").arg(entry.modelData.name)
                    flat: true
                    onClicked: applicationList.desktopModel.unhide(entry.modelData.pid)
                }
                Button {
                    objectName: "quitButton_" + entry.modelData.bundleIdentifier
                    text: qsTr("Quit")
                    Accessible.name: qsTr("Quit %1").arg(entry.modelData.name)
                    flat: true
                    onClicked: applicationList.desktopModel.quit(entry.modelData.pid)
                }
            }
        }
    }
}
