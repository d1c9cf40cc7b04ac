import QtQuick
import Kavelo.Components

// An application's icon at `size` × `size`, from the application-icon provider.
Image {
    id: root

    required property string bundleIdentifier
    // The application's bundle location, or empty.
    property string url
    property real size: 20
    // Drawn in greys (an application not reached yet), the same in every renderer.
    property bool desaturated: false

    width: size
    height: size
    // Made at the size it is drawn in the screen's pixels: a picture of another size is scaled
    // smoothly at every paint (the software renderer redraws a grid's icons whenever its cards move).
    sourceSize.width: Math.ceil(size * Screen.devicePixelRatio)
    sourceSize.height: Math.ceil(size * Screen.devicePixelRatio)
    fillMode: Image.Stretch
    smooth: true
    mipmap: true
    source: AppIcons.address(root.bundleIdentifier, root.url, root.desaturated)
}
