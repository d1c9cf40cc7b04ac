pragma ComponentBehavior: Bound

import QtQuick

// The frame of a floating panel around its view: a soft shadow in the margin (panels are
// transparent windows without a shadow of their own) and dragging by the background. Without a
// compositor a transparent window shows black where nothing is drawn, so the frame then has no
// margin or shadow and the view square corners: the window is opaque and rectangular.
Item {
    id: frame

    // The view's surface radius, for the shadow's corners.
    property real radius: 14
    // Whether the screen composites windows.
    property bool compositing: true
    // Room for the shadow on every side.
    readonly property real margin: frame.compositing ? 12 : 0
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width + 2 * frame.margin
    implicitHeight: holder.childrenRect.height + 2 * frame.margin

    Repeater {
        model: frame.compositing ? 4 : 0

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

    // The view's surface without rounded corners.
    Binding {
        target: holder.children.length > 0 ? holder.children[0] : frame
        property: "radius"
        value: 0
        when: !frame.compositing && holder.children.length > 0
    }

    Item {
        id: holder

        x: frame.margin
        y: frame.margin
        width: childrenRect.width
        height: childrenRect.height
    }
}
