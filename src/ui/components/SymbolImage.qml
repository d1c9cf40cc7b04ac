import QtQuick
import Kavelo.Theme

// A symbol by name, tinted, in a square of `size`.
Image {
    id: root

    property string name
    property color tint: Theme.fgMuted
    property real size: 16

    width: size
    height: size
    sourceSize.width: Math.ceil(size * 2)
    sourceSize.height: Math.ceil(size * 2)
    fillMode: Image.PreserveAspectFit
    smooth: true
    source: name.length > 0 ? "image://symbol/" + tint.toString().substring(1) + "/" + name : ""
    Accessible.ignored: true
}
