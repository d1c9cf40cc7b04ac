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
    // Made at the size it is drawn in the screen's pixels: a picture of another size is scaled
    // smoothly at every paint (the software renderer redraws a grid's icons whenever its cards move).
    sourceSize.width: Math.ceil(size * Screen.devicePixelRatio)
    sourceSize.height: Math.ceil(size * Screen.devicePixelRatio)
    fillMode: Image.PreserveAspectFit
    smooth: true
    source: name.length > 0 ? "image://symbol/" + tint.toString().substring(1) + "/" + name : ""
    Accessible.ignored: true
}
