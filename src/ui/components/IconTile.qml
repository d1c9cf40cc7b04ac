import QtQuick

// A workspace's icon: the white symbol on a rounded square with a gradient of the colour.
Rectangle {
    id: root

    required property string icon
    required property color tileColor
    property real size: 40

    width: size
    height: size
    radius: size * 0.28
    gradient: Gradient {
        GradientStop {
            position: 0
            color: Qt.lighter(root.tileColor, 1.12)
        }
        GradientStop {
            position: 1
            color: root.tileColor
        }
    }
    Accessible.ignored: true

    SymbolImage {
        anchors.centerIn: parent
        name: root.icon
        tint: "white"
        size: Math.round(root.size * 0.46) // whole pixels: drawn unscaled
    }
}
