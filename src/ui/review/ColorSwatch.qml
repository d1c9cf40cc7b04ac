import QtQuick
import Kavelo.Review
import Kavelo.Theme
import Kavelo.Components

// One colour of the palette: a 14-point dot with a ring around it while it is the chosen colour.
// Its accessible name is the colour's name.
PressButton {
    id: swatch

    required property string colorName
    property bool selected: false

    objectName: "swatch_" + swatch.colorName
    pressScale: 0.9
    focusPolicy: Qt.StrongFocus
    text: swatch.colorName
    Accessible.role: Accessible.RadioButton
    Accessible.name: swatch.colorName
    Accessible.checkable: true
    Accessible.checked: swatch.selected

    contentItem: Item {
        implicitWidth: 20
        implicitHeight: 20

        Rectangle {
            anchors.centerIn: parent
            width: 14
            height: 14
            radius: 7
            color: Theme.color(swatch.colorName)
        }
        Rectangle {
            objectName: "ring"
            anchors.fill: parent
            radius: 10
            color: "transparent"
            border.width: 2
            border.color: Theme.fg
            opacity: swatch.selected ? 0.7 : 0

            Behavior on opacity {
                NumberAnimation {
                    duration: Motion.quick
                    easing.type: Motion.easing
                }
            }
        }
    }
}
