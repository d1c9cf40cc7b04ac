pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kavelo.SimView

// One display: its name, a tab per desktop (a click shows that desktop) and the display drawn.
ColumnLayout {
    id: panel

    required property SimDesktopModel desktopModel
    required property int displayIndex
    readonly property var display: desktopModel.displays[displayIndex]

    spacing: 6

    Label {
        text: panel.display ? panel.display.name : ""
        font.bold: true
    }

    Flow {
        Layout.fillWidth: true
        spacing: 4

        Repeater {
            model: panel.display ? panel.display.desktops : []

            Button {
                id: tab

                required property var modelData
                required property int index

                objectName: "desktopTab_" + panel.displayIndex + "_" + tab.index
                text: tab.modelData.label
                Accessible.name: tab.modelData.label
                highlighted: tab.modelData.shown
                flat: !tab.modelData.shown
                onClicked: panel.desktopModel.showSpace(tab.modelData.id)
            }
        }
    }

    SimDisplayView {
        objectName: "displayView_" + panel.displayIndex
        model: panel.desktopModel
        displayIndex: panel.displayIndex
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.minimumHeight: 120
        Accessible.role: Accessible.Graphic
        Accessible.name: panel.display ? panel.display.name : ""
    }
}
