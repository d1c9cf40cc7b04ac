import QtQuick
import Kavelo.Theme

// The background and border of a card, with a soft shadow while hovered. Content goes inside.
Item {
    id: root

    property bool hovered: false
    property bool selected: false
    default property alias content: contentHolder.data

    // The shadow: black at 8 %, about 10 points soft, 4 points down (drawn as a few widening
    // translucent layers, which every renderer draws alike). Made the first time the card is
    // hovered: most cards of a grid never are.
    Loader {
        id: shadow

        anchors.fill: parent
        active: root.hovered || shadow.item !== null
        visible: root.hovered

        // qmllint disable unqualified
        sourceComponent: Item {
            Rectangle {
                x: -0.0
                y: 4.0
                width: root.width + 0
                height: root.height + 0
                radius: Theme.cardRadius + 0.0
                color: Qt.rgba(0, 0, 0, 0.02)
            }
            Rectangle {
                x: -2.5
                y: 1.5
                width: root.width + 5
                height: root.height + 5
                radius: Theme.cardRadius + 2.5
                color: Qt.rgba(0, 0, 0, 0.02)
            }
            Rectangle {
                x: -5.0
                y: -1.0
                width: root.width + 10
                height: root.height + 10
                radius: Theme.cardRadius + 5.0
                color: Qt.rgba(0, 0, 0, 0.02)
            }
            Rectangle {
                x: -7.5
                y: -3.5
                width: root.width + 15
                height: root.height + 15
                radius: Theme.cardRadius + 7.5
                color: Qt.rgba(0, 0, 0, 0.02)
            }
        }
        // qmllint enable unqualified
    }

    Rectangle {
        anchors.fill: parent
        radius: Theme.cardRadius
        color: Theme.surface
    }

    Item {
        id: contentHolder

        anchors.fill: parent
    }

    Rectangle {
        anchors.fill: parent
        radius: Theme.cardRadius
        color: "transparent"
        border.width: root.selected ? 1.5 : 1
        border.color: root.selected ? Theme.accent : (root.hovered ? Theme.hairlineStrong : Theme.hairline)
    }
}
