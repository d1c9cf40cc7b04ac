pragma ComponentBehavior: Bound

import QtQuick

// The frame of a floating panel around its view: a soft shadow in the margin (panels are
// transparent windows without a shadow of their own) and dragging by the background.
Item {
    id: frame

    // The view's surface radius, for the shadow's corners.
    property real radius: 14
    // Room for the shadow on every side.
    readonly property real margin: 12
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width + 2 * frame.margin
    implicitHeight: holder.childrenRect.height + 2 * frame.margin

    Repeater {
        model: 4

        Rectangle {
            required property int index

            x: frame.margin - (4 - index) * 2
            y: frame.margin - (4 - index) * 2 + 3
            width: holder.childrenRect.width + (4 - index) * 4
            height: holder.childrenRect.height + (4 - index) * 4
            radius: frame.radius + (4 - index) * 2
            color: Qt.rgba(0, 0, 0, 0.035 * (index + 1))
        }
    }

    DragHandler {
        target: null
        onActiveChanged: if (active)
            frame.Window.window.startSystemMove()
    }

    Item {
        id: holder

        x: frame.margin
        y: frame.margin
        width: childrenRect.width
        height: childrenRect.height
    }
}
