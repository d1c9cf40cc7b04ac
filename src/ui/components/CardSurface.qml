import QtQuick
import Kavelo.Theme

// The background and border of a card, with a soft shadow while hovered. Content goes inside.
Item {
    id: root

    property bool hovered: false
    property bool selected: false
    default property alias content: contentHolder.data

    // The shadow: black at 8 %, about 10 points soft, 4 points down (drawn as a few widening
    // translucent layers, which every renderer draws alike).
    Repeater {
        model: root.hovered ? 4 : 0

        Rectangle {
            required property int index

            x: -index * 2.5
            y: 4 - index * 2.5
            width: root.width + index * 5
            height: root.height + index * 5
            radius: Theme.cardRadius + index * 2.5
            color: Qt.rgba(0, 0, 0, 0.08 / 4)
        }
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
